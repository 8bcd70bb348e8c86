#pragma once

#include "LineSettings.h"

#include <chrono>

// How long one character takes on the line: a start bit, the data bits, the
// parity bit if any and the stop bits (10 for 8N1 and 7E1, 11 for 8E1 or
// 8N2), at the line's speed.
unsigned BitsPerCharacter(const LineSettings& line);
std::chrono::nanoseconds CharacterTime(const LineSettings& line);
