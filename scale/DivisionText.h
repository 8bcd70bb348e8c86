#pragma once

#include "Division.h"

#include <optional>
#include <string_view>

// A division written as its decimal text ("1", "0.01", "0.005"); empty
// unless it is 1, 2 or 5 × 10^-n with n from 0 to Division::MaxDecimals.
std::optional<Division> ParseDivision(std::string_view text);
