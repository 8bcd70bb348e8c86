#pragma once

#include "LineSettings.h"

// Bit 7 of a 7-bit status byte: the even parity bit when the line carries 8
// data bits, so the byte reads the same to a host that checks it; clear
// otherwise, where the UART adds the parity itself.
char WithParity(unsigned bits, const LineSettings& line);
