#pragma once

#include "Scale.h"

#include <optional>
#include <string_view>

// "auto", "on", "off", as commands and the state name the motion mode.
std::string_view MotionName(MotionMode mode);
std::optional<MotionMode> ParseMotion(std::string_view name);
