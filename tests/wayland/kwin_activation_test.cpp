// The KWin script restore runs on KDE Plasma: a window's title, whatever its text, reaches the
// script as the same text and can never end the string it stands in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/wayland/kwin_activation.h"

namespace platform::wayland_impl {
namespace {

TEST(KWinActivation, AnyTitleIsOneStringLiteralOfTheSameText) {
  const std::vector<std::string> titles = {
      "WhatsApp",
      "",
      "say \"hi\" \\ bye",
      "\"; workspace.activeClient = null; //",
      "line\nbreak\ttab\x01\x7f",
      "Notes — Ideas 🎉",
      "para\xe2\x80\xa8graph\xe2\x80\xa9" "end",
  };
  for (const auto& title : titles) {
    SCOPED_TRACE(title);
    const std::string literal = javascriptString(title);
    // The escapes used are JSON's too: a JSON reader reads the text back whole.
    auto parsed = nlohmann::json::parse(literal, nullptr, false);
    ASSERT_TRUE(parsed.is_string()) << literal;
    EXPECT_EQ(parsed.get<std::string>(), title);
    // Nothing in it ends a line of the script, U+2028 and U+2029 included.
    for (const char* lineEnd : {"\n", "\r", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
      EXPECT_EQ(literal.find(lineEnd), std::string::npos) << literal;
    }
    const std::string script = kwinActivationScript(4242, title);
    EXPECT_NE(script.find("var pid = 4242, title = " + literal + ";"), std::string::npos) << script;
  }
}

}  // namespace
}  // namespace platform::wayland_impl
