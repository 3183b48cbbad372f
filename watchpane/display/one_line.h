#pragma once
// What the controller sends for one line of the overlay (the step line, the question, a button's
// title) is cut to what a line can show before it reaches any layout: a longer text would cost
// every tick and show nothing more.
#include <cstddef>
#include <string>
#include <string_view>

namespace watchpane::display {

// More characters than the widest line (the 468-point step label) shows of the narrowest.
inline constexpr size_t kOneLineCharacters = 200;
// A character of more scalars ends the line after its first 31: the base and 30 combining marks,
// Unicode's stream-safe bound (UAX #15); no script needs more in one character.
inline constexpr size_t kScalarsPerCharacter = 31;

std::string oneLine(std::string_view text);

}  // namespace watchpane::display
