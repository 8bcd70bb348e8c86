#pragma once

#include <optional>
#include <string_view>

// "point" and "comma", as commands, JSON, the command line and the state
// name the decimal separator.
std::string_view SeparatorName(char separator);
std::optional<char> ParseSeparator(std::string_view name);
// What a separator may be, for messages: "point or comma".
inline constexpr const char* SeparatorChoices = "point or comma";
