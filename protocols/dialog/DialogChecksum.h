#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Dialog 06 software check: the till sends pairs of a 16-bit checksum CS
// of its software and a check word KW derived from CS with a generator
// polynomial P that only the makers know; the scale's random number Z
// scrambles both on the line.

// How KW follows from CS.
enum class CheckWordForm {
    Crc,    // (CS · x^deg P) mod P, moved up to 16 bits: the CRC-16 of CS's two bytes
    Plain,  // CS mod P
};

// A generator of degree 1 to 16, given with its leading term (0x18005).
bool ValidPolynomial(std::uint32_t polynomial);
// KW of `cs` under a valid `polynomial`.
std::uint16_t CheckWord(std::uint16_t cs, std::uint32_t polynomial, CheckWordForm form);

std::uint16_t RotateLeft(std::uint16_t value, unsigned bits);
std::uint16_t RotateRight(std::uint16_t value, unsigned bits);

struct ChecksumPair {
    std::uint16_t cs;
    std::uint16_t kw;
    friend bool operator==(const ChecksumPair&, const ChecksumPair&) = default;
};

// The pairs of record 10's field as they went on the line: 1 to 5 groups of
// 8 hex digits (either case), CS then KW. Nothing when the form is wrong.
std::optional<std::vector<ChecksumPair>> ReadPairs(std::string_view field);
// A pair as it was before Z scrambled it: CS rotated left by Z's high
// nibble, KW right by its low one.
ChecksumPair Unscrambled(const ChecksumPair& sent, std::uint8_t z);
ChecksumPair Scrambled(const ChecksumPair& plain, std::uint8_t z);
// The 8 hex digits of a pair, as a till sends it.
std::string PairText(const ChecksumPair& pair);
