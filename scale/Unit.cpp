/*
 * One table ties each unit to its name and nanograms. The lookups scan it, and its row order is
 * also the cycle order of NextUnit.
 */
#include "Unit.h"

namespace {

struct UnitRow {
    Unit unit;
    std::string_view name;
    std::int64_t nanograms;
};

constexpr UnitRow units[] = {
    {Unit::kg, "kg", 1'000'000'000'000},
    {Unit::g, "g", 1'000'000'000},
    {Unit::lb, "lb", 453'592'370'000},
    {Unit::oz, "oz", 28'349'523'125},
};

const UnitRow& RowOf(Unit unit) {
    for (const UnitRow& row : units)
        if (row.unit == unit) return row;
    // Reached only by a value outside the enum, which then counts as kilograms.
    return units[0];
}

}  // namespace

std::int64_t NanogramsPer(Unit unit) { return RowOf(unit).nanograms; }

std::string_view UnitName(Unit unit) { return RowOf(unit).name; }

std::optional<Unit> ParseUnit(std::string_view name) {
    for (const UnitRow& row : units)
        if (row.name == name) return row.unit;
    return std::nullopt;
}

Unit NextUnit(Unit unit) {
    const std::size_t count = std::size(units);
    // The modulo wraps the last row to the first: oz is at i = 3, and (3 + 1) % 4 = 0 gives kg.
    for (std::size_t i = 0; i < count; ++i)
        if (units[i].unit == unit) return units[(i + 1) % count].unit;
    return Unit::kg;
}
