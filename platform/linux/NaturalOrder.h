#pragma once

#include <string_view>

// Port names as people sort them: runs of digits compare as numbers, so
// ttyS2 comes before ttyS10; everything else compares byte by byte.
bool NaturalLess(std::string_view a, std::string_view b);
