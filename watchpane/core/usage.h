#pragma once
// What `watchpane --version` and `watchpane --help` print.
#include <string>

namespace watchpane {

// "watchpane VERSION" and a line feed.
std::string versionText();
// A short usage on several lines, each ending in a line feed.
std::string usageText();

}  // namespace watchpane
