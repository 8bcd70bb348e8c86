#pragma once

#include <string_view>
#include <vector>

// The words of a command line: what lies between spaces and tabs. Any other
// byte, a vertical tab or a form feed too, is part of a word, so that it is
// refused where a value is read instead of splitting it.
std::vector<std::string_view> SplitWords(std::string_view line);

// Whether `c` separates words.
constexpr bool IsWordSpace(char c) { return c == ' ' || c == '\t'; }
