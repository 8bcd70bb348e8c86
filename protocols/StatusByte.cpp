/*
 * Keeps seven bits and, with 8 data bits, evens the ones: 0x31 becomes 0xB1.
 */
#include "StatusByte.h"

#include <bitset>

char WithParity(unsigned bits, const LineSettings& line) {
    bits &= 0x7F;
    if (line.DataBits == 8 && std::bitset<7>(bits).count() % 2 != 0) bits |= 0x80;
    return static_cast<char>(bits);
}
