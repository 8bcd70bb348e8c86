#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace described {

// A check over a span of a frame and how the frame carries it.
struct Checksum {
    enum class Kind {
        Sum,          // the sum of the bytes, modulo 256
        TwosComplement,   // its two's complement, so that all bytes sum to 0
        TwosComplement7,  // the same within 7 bits
        Xor,          // every byte XORed (a BCC)
        Lrc,          // the two's complement of the sum (Modbus ASCII's LRC)
        Crc16Modbus,  // poly 0x8005 reflected, start 0xFFFF
        Crc16Ccitt,   // poly 0x1021, start 0xFFFF (CCITT-FALSE)
        Crc16Xmodem,  // poly 0x1021, start 0
        Crc16Kermit,  // poly 0x1021 reflected, start 0
    };
    enum class Encoding {
        Byte,      // the value itself (two bytes for a CRC, high first)
        ByteLow,   // a CRC's two bytes, low first
        Hex,       // upper-case hex digits, two a byte
        HexLower,  // lower-case
        Decimal,   // decimal digits, three a byte (five for a CRC)
    };

    Kind kind = Kind::Xor;
    Encoding encoding = Encoding::Byte;

    static std::optional<Kind> KindNamed(std::string_view name);
    static std::optional<Encoding> EncodingNamed(std::string_view name);
    static constexpr const char* Kinds = "sum, twos, twos7, xor, lrc, crc16-modbus, crc16-ccitt, crc16-xmodem, crc16-kermit";
    static constexpr const char* Encodings = "byte, byte-low, hex, hex-lower, decimal";

    // The bytes that carry the check of `span`.
    std::string Of(std::string_view span) const;
};

}  // namespace described
