#pragma once
// The role names the output line gives elements: the names its format has always used ("AXRow",
// "AXStaticText" ...), whatever desktop the tree was read on.
#include <string_view>

#include "platform/accessibility.h"

namespace rowpeek {

std::string_view outputRoleName(platform::Role role);

}  // namespace rowpeek
