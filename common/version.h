#pragma once
// The release's version number, set once in the build (the project's VERSION in CMake).
namespace common {

inline constexpr const char* kVersion = WP_VERSION;

}  // namespace common
