/*
 * Translates the decimal separator to its name and back through one table; an unknown character is
 * named as the first row, "point", while an unknown name gives nothing.
 */
#include "SeparatorNames.h"

namespace {

struct Row {
    char separator;
    std::string_view name;
};

constexpr Row Rows[] = {{'.', "point"}, {',', "comma"}};

}  // namespace

std::string_view SeparatorName(char separator) {
    for (const Row& row : Rows)
        if (row.separator == separator) return row.name;
    return Rows[0].name;
}

std::optional<char> ParseSeparator(std::string_view name) {
    for (const Row& row : Rows)
        if (row.name == name) return row.separator;
    return std::nullopt;
}
