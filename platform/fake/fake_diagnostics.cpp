#include <algorithm>

#include "platform/fake/fake_desktop.h"

namespace platform::fake {

DisplayFacts FakeDiagnostics::display(const std::vector<std::string>& ewmhNames) {
  DisplayFacts facts = displayFacts;
  facts.supported.clear();
  for (const auto& name : ewmhNames) {
    if (std::find(displayFacts.supported.begin(), displayFacts.supported.end(), name) != displayFacts.supported.end()) {
      facts.supported.push_back(name);
    }
  }
  return facts;
}

}  // namespace platform::fake
