/*
 * Looks up key names both ways in one table; ParseKey matches exactly, so "Tare" gives nothing.
 */
#include "Keys.h"

namespace {

struct KeyRow {
    Key key;
    std::string_view name;
};

constexpr KeyRow keys[] = {{Key::Tare, "tare"}, {Key::Zero, "zero"}, {Key::Print, "print"}, {Key::Home, "home"}};

}  // namespace

std::string_view KeyName(Key key) {
    for (const KeyRow& row : keys)
        if (row.key == key) return row.name;
    // A value outside the table reads as "tare".
    return keys[0].name;
}

std::optional<Key> ParseKey(std::string_view name) {
    for (const KeyRow& row : keys)
        if (row.name == name) return row.key;
    return std::nullopt;
}
