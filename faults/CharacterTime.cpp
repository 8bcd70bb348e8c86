/*
 * Counts the bits of one character and converts them to time at the line's speed.
 */
#include "CharacterTime.h"

unsigned BitsPerCharacter(const LineSettings& line) {
    const unsigned parity = line.ParityMode == LineSettings::Parity::None ? 0 : 1;
    return 1 + line.DataBits + parity + line.StopBits;
}

std::chrono::nanoseconds CharacterTime(const LineSettings& line) {
    // Keeps the division below from dividing by zero.
    const unsigned baud = line.BaudRate == 0 ? 1 : line.BaudRate;
    return std::chrono::nanoseconds(BitsPerCharacter(line) * 1'000'000'000ull / baud);
}
