#pragma once

#include "Unit.h"

#include <optional>
#include <string>
#include <string_view>

// A decimal text in `unit` ("1.250", "-0.5", "15") as a mass. Empty with
// `error` set when the text is no plain decimal number or is beyond a
// million units.
std::optional<Mass> ParseMass(std::string_view text, Unit unit, std::string* error = nullptr);
