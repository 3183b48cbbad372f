#include "watchpane/display/one_line.h"

#include "common/text.h"

namespace watchpane::display {

std::string oneLine(std::string_view text) {
  return common::clipGraphemes(text, kOneLineCharacters, kScalarsPerCharacter);
}

}  // namespace watchpane::display
