/*
 * Answers every question about units from one table, searched by unit or by name. The order of its
 * rows is also the order of the name lists and of the unit key's round, so moving a row changes
 * both.
 */
#include "Unit.h"

namespace {

struct UnitRow {
    Unit unit;
    std::string_view name;
    std::int64_t nanograms;
    bool onUnitKey;  // in the round of a trade scale's unit key
};

constexpr UnitRow units[] = {
    {Unit::kg, "kg", 1'000'000'000'000, true},
    {Unit::g, "g", 1'000'000'000, true},
    {Unit::lb, "lb", 453'592'370'000, true},
    {Unit::oz, "oz", 28'349'523'125, true},
    {Unit::gn, "gn", 64'798'910, false},
};

const UnitRow& RowOf(Unit unit) {
    for (const UnitRow& row : units)
        if (row.unit == unit) return row;
    // A value outside the enumeration is treated as the first row, kilograms.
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

std::vector<std::string_view> UnitNames() {
    std::vector<std::string_view> names;
    for (const UnitRow& row : units) names.push_back(row.name);
    return names;
}

std::string UnitChoices(std::string_view between, std::string_view last) {
    std::string list;
    // The first name gets nothing before it, the final one `last`, those between `between`.
    for (std::size_t i = 0; i < std::size(units); ++i)
        list += std::string(i == 0 ? "" : i + 1 == std::size(units) ? last : between) + std::string(units[i].name);
    return list;
}

Unit NextUnit(Unit unit) {
    const std::size_t count = std::size(units);
    for (std::size_t i = 0; i < count; ++i) {
        if (units[i].unit != unit || !units[i].onUnitKey) continue;
        // Looks onward from the unit's own row and wraps at the end: from oz, one step on is gn,
        // which is off the key, and two steps on is kg.
        for (std::size_t next = 1; next < count; ++next)
            if (units[(i + next) % count].onUnitKey) return units[(i + next) % count].unit;
    }
    return Unit::kg;
}
