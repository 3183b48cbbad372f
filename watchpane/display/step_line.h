#pragma once
// The one line of text in the status pill.
#include <string>

#include "common/json.h"

namespace watchpane::display {

std::string composeStepLine(const common::JsonObject& state, bool paused);

}  // namespace watchpane::display
