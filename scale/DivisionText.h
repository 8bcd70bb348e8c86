#pragma once

#include "Division.h"

#include <optional>
#include <string_view>

// A division written as its decimal text ("20", "1", "0.01", "0.005"); empty
// unless it is 1, 2 or 5 × 10^n with n from -Division::MaxDecimals to
// -Division::MinDecimals.
std::optional<Division> ParseDivision(std::string_view text);
