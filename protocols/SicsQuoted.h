#pragma once

#include <optional>
#include <string>
#include <string_view>

// MT-SICS strings go in double quotes, a quote inside one after a backslash:
// the bytes "place 4\"filter!" are the text place 4"filter!.
std::string SicsQuoted(std::string_view text);
// The text of one quoted parameter, empty when `parameter` is none: not
// quoted, a quote left bare inside, or a byte that is no printable ASCII.
std::optional<std::string> SicsUnquoted(std::string_view parameter);
