#include "DialogChecksum.h"

#include <bit>
#include <cstdio>

namespace {

int Degree(std::uint32_t polynomial) { return static_cast<int>(std::bit_width(polynomial)) - 1; }

// `value` mod `polynomial` over GF(2).
std::uint32_t Remainder(std::uint32_t value, std::uint32_t polynomial) {
    const int degree = Degree(polynomial);
    for (int bit = static_cast<int>(std::bit_width(value)) - 1; bit >= degree; --bit)
        if (value & (std::uint32_t{1} << bit)) value ^= polynomial << (bit - degree);
    return value;
}

std::optional<std::uint16_t> HexWord(std::string_view digits) {
    std::uint16_t value = 0;
    for (const char c : digits) {
        int nibble;
        if (c >= '0' && c <= '9') nibble = c - '0';
        else if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
        else return std::nullopt;
        value = static_cast<std::uint16_t>(value << 4 | nibble);
    }
    return value;
}

constexpr std::size_t PairDigits = 8;
constexpr std::size_t MostPairs = 5;

}  // namespace

bool ValidPolynomial(std::uint32_t polynomial) { return polynomial >= 2 && polynomial <= 0x1FFFF; }

std::uint16_t CheckWord(std::uint16_t cs, std::uint32_t polynomial, CheckWordForm form) {
    if (form == CheckWordForm::Plain) return static_cast<std::uint16_t>(Remainder(cs, polynomial));
    const int degree = Degree(polynomial);
    const std::uint32_t rest = Remainder(std::uint32_t{cs} << degree, polynomial);
    return static_cast<std::uint16_t>(rest << (16 - degree));
}

std::uint16_t RotateLeft(std::uint16_t value, unsigned bits) { return std::rotl(value, static_cast<int>(bits % 16)); }

std::uint16_t RotateRight(std::uint16_t value, unsigned bits) { return std::rotr(value, static_cast<int>(bits % 16)); }

std::optional<std::vector<ChecksumPair>> ReadPairs(std::string_view field) {
    if (field.empty() || field.size() % PairDigits != 0 || field.size() > MostPairs * PairDigits) return std::nullopt;
    std::vector<ChecksumPair> pairs;
    for (std::size_t at = 0; at < field.size(); at += PairDigits) {
        const auto cs = HexWord(field.substr(at, 4));
        const auto kw = HexWord(field.substr(at + 4, 4));
        if (!cs || !kw) return std::nullopt;
        pairs.push_back({*cs, *kw});
    }
    return pairs;
}

ChecksumPair Unscrambled(const ChecksumPair& sent, std::uint8_t z) {
    return {RotateRight(sent.cs, z >> 4), RotateLeft(sent.kw, z & 0x0F)};
}

ChecksumPair Scrambled(const ChecksumPair& plain, std::uint8_t z) {
    return {RotateLeft(plain.cs, z >> 4), RotateRight(plain.kw, z & 0x0F)};
}

std::string PairText(const ChecksumPair& pair) {
    char text[9];
    std::snprintf(text, sizeof text, "%04X%04X", pair.cs, pair.kw);
    return text;
}
