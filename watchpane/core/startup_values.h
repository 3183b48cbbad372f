#pragma once
// Strict readings of the overlay's command-line and environment values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace watchpane {

inline constexpr double kDefaultMaxSilenceSec = 15;

// A signed 32-bit decimal: an optional single sign, then digits and nothing else; 0 otherwise.
int32_t parseControllerPid(std::string_view text);

// A whole decimal floating-point number (exponent allowed, no spaces); 15 when absent or not one.
double parseMaxSilenceSec(const std::optional<std::string>& text);

// Only the exact text "1" turns the invisible test mode on.
bool parseTestInvisible(const std::optional<std::string>& text);

}  // namespace watchpane
