#pragma once

#include "Reading.h"

#include <cstddef>
#include <string>

// `text` right-aligned in `width` characters, `fill` in front; a longer text
// is kept whole rather than cut.
std::string RightAligned(const std::string& text, std::size_t width, char fill = ' ');
// `text` left-aligned in `width` characters, spaces after.
std::string LeftAligned(const std::string& text, std::size_t width);
// The reading with leading zeros to `width` characters, sign included: "001.25", "-00.25".
std::string ZeroPadded(const Reading& reading, std::size_t width);
