/*
 * Looks up motion mode names both ways in one table; ParseMotion matches whole lower-case names
 * and gives nothing otherwise.
 */
#include "MotionNames.h"

namespace {

struct MotionRow {
    MotionMode mode;
    std::string_view name;
};

constexpr MotionRow motions[] = {{MotionMode::Auto, "auto"}, {MotionMode::On, "on"}, {MotionMode::Off, "off"}};

}  // namespace

std::string_view MotionName(MotionMode mode) {
    for (const MotionRow& row : motions)
        if (row.mode == mode) return row.name;
    // A value outside the table reads as "auto".
    return motions[0].name;
}

std::optional<MotionMode> ParseMotion(std::string_view name) {
    for (const MotionRow& row : motions)
        if (row.name == name) return row.mode;
    return std::nullopt;
}
