/*
 * Computes a checksum over a span of bytes and writes it as raw bytes or as text. The two name
 * lookups turn a protocol's words into a kind and an encoding, giving nothing for an unknown name.
 * Of then works in two steps: the kind yields a number and says whether it is 8 or 16 bits wide,
 * and the encoding uses that width to set the length of the result.
 */
#include "Checksum.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace described {

namespace {

// Works bit by bit, without a table. The reflected form shifts right and needs `poly`
// bit-reversed: 0x8408 is 0x1021 read backwards.
std::uint16_t Crc16(std::string_view span, std::uint16_t poly, std::uint16_t start, bool reflected) {
    std::uint16_t crc = start;
    for (const char c : span) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (reflected) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ poly : crc >> 1);
        } else {
            // The byte enters at the top, as bits leave from there; the casts back to 16 bits drop
            // what is shifted out.
            crc ^= static_cast<std::uint16_t>(byte << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ poly : crc << 1);
        }
    }
    return crc;
}

template <std::size_t N, typename T>
std::optional<T> Lookup(const std::array<std::pair<std::string_view, T>, N>& table, std::string_view name) {
    for (const auto& [n, value] : table)
        if (n == name) return value;
    return std::nullopt;
}

}  // namespace

std::optional<Checksum::Kind> Checksum::KindNamed(std::string_view name) {
    // The size must match the entries: a spare one would have an empty name, which an empty `name`
    // would then find.
    static constexpr std::array<std::pair<std::string_view, Kind>, 9> names = {{
        {"sum", Kind::Sum}, {"twos", Kind::TwosComplement}, {"twos7", Kind::TwosComplement7}, {"xor", Kind::Xor},
        {"lrc", Kind::Lrc}, {"crc16-modbus", Kind::Crc16Modbus}, {"crc16-ccitt", Kind::Crc16Ccitt},
        {"crc16-xmodem", Kind::Crc16Xmodem}, {"crc16-kermit", Kind::Crc16Kermit},
    }};
    return Lookup(names, name);
}

std::optional<Checksum::Encoding> Checksum::EncodingNamed(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Encoding>, 5> names = {{
        {"byte", Encoding::Byte}, {"byte-low", Encoding::ByteLow}, {"hex", Encoding::Hex},
        {"hex-lower", Encoding::HexLower}, {"decimal", Encoding::Decimal},
    }};
    return Lookup(names, name);
}

std::string Checksum::Of(std::string_view span) const {
    // Both running values are cheap enough to compute for every kind; the CRCs make their own pass
    // over the span.
    unsigned sum = 0, x = 0;
    for (const char c : span) {
        sum += static_cast<unsigned char>(c);
        x ^= static_cast<unsigned char>(c);
    }
    unsigned value = 0;
    bool wide = false;
    switch (kind) {
    case Kind::Sum: value = sum & 0xFF; break;
    case Kind::TwosComplement:
    // Added to the sum, this gives 0 in the low byte: "AB" sums to 0x83 and yields 0x7D. A sum of
    // 0 gives 0, thanks to the outer mask.
    case Kind::Lrc: value = (0x100 - (sum & 0xFF)) & 0xFF; break;
    case Kind::TwosComplement7: value = (0x80 - (sum & 0x7F)) & 0x7F; break;
    case Kind::Xor: value = x; break;
    case Kind::Crc16Modbus: value = Crc16(span, 0xA001, 0xFFFF, true), wide = true; break;
    case Kind::Crc16Ccitt: value = Crc16(span, 0x1021, 0xFFFF, false), wide = true; break;
    case Kind::Crc16Xmodem: value = Crc16(span, 0x1021, 0, false), wide = true; break;
    case Kind::Crc16Kermit: value = Crc16(span, 0x8408, 0, true), wide = true; break;
    }
    // Room for the longest text, five decimal digits and the terminating null.
    char text[8];
    // A 16-bit 0x1234 goes out as 12 34 with Byte and 34 12 with ByteLow. Text is zero-padded to a
    // fixed width: an 8-bit 10 is "0A", "0a" or "010".
    switch (encoding) {
    case Encoding::Byte:
        return wide ? std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)}
                    : std::string(1, static_cast<char>(value));
    case Encoding::ByteLow:
        return wide ? std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}
                    : std::string(1, static_cast<char>(value));
    case Encoding::Hex: std::snprintf(text, sizeof text, wide ? "%04X" : "%02X", value); return text;
    case Encoding::HexLower: std::snprintf(text, sizeof text, wide ? "%04x" : "%02x", value); return text;
    case Encoding::Decimal: std::snprintf(text, sizeof text, wide ? "%05u" : "%03u", value); return text;
    }
    return {};
}

}  // namespace described
