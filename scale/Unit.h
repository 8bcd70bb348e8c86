#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A mass in nanograms. Every kilogram or gram text down to the nanogram is
// held exactly; pound, ounce and grain texts to the nearest nanogram, far
// below any division, so a weight that goes in as text comes out as the same
// text.
using Mass = std::int64_t;

enum class Unit { kg, g, lb, oz, gn };

// Nanograms in one unit, from the legal definitions: 1 lb = 453.59237 g,
// 1 oz = 1/16 lb = 28.349523125 g, 1 gn = 1/7000 lb = 64.79891 mg.
std::int64_t NanogramsPer(Unit unit);

// "kg", "g", "lb", "oz", "gn".
std::string_view UnitName(Unit unit);
std::optional<Unit> ParseUnit(std::string_view name);
// Every unit's name in order, for messages and lists: "kg, g, lb, oz or gn"
// with ", " and " or ", "kg|g|lb|oz|gn" with "|" twice.
std::string UnitChoices(std::string_view between = ", ", std::string_view last = " or ");
std::vector<std::string_view> UnitNames();
// The unit a scale's unit key switches to: kg, g, lb, oz, then kg again.
// Grain, a lab balance's unit, is in no trade scale's round: from it the key
// goes to kg.
Unit NextUnit(Unit unit);
