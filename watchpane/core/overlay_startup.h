#pragma once
// Everything the overlay mode does once before its loop.
#include <optional>
#include <string_view>

namespace platform {
class Panel;
}

namespace watchpane {

struct ProcessState;
struct OverlayState;

inline constexpr std::string_view kReadyVisibleLine = "{\"overlay_ready\":\"visible\"}\n";
inline constexpr std::string_view kReadyFixtureLine = "{\"overlay_ready\":\"fixture\"}\n";

// How often start-up puts the glow and the status pill back on top when something lies over
// them, and how long it then waits before it looks again (seconds).
inline constexpr int kSettleAttempts = 3;
inline constexpr double kSettleWait = 0.1;

// The readiness line due for these two panels: both must be shown on top and, unless invisible
// for tests, not fully transparent; nothing otherwise.
std::optional<std::string_view> readinessLine(const platform::Panel* glowPanel,
                                              const platform::Panel* statusPanel, bool testInvisible);

// Reads the arguments and environment, builds the panels, arms the input monitor, reports
// readiness and prepares the prompt. An exit status when the overlay cannot run (no screen).
std::optional<int> startOverlay(OverlayState& overlay);

// The overlay mode from start to end; the exit status.
int runOverlay(ProcessState& process);

}  // namespace watchpane
