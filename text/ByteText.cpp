#include "ByteText.h"

namespace {

constexpr const char* ControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                          "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                          "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                          "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

constexpr char Digits[] = "0123456789abcdef";
constexpr char UpperDigits[] = "0123456789ABCDEF";

}  // namespace

std::string ReadableBytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32) {
            text += '<';
            text += ControlNames[b];
            text += '>';
        } else if (b == 0x7F) {
            text += "<DEL>";
        } else if (b == '<' || b > 0x7F) {
            text += "<0x";
            text += UpperDigits[b >> 4];
            text += UpperDigits[b & 15];
            text += '>';
        } else {
            text += c;
        }
    }
    return text;
}

std::string HexBytes(std::string_view bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!hex.empty()) hex += ' ';
        hex += Digits[b >> 4];
        hex += Digits[b & 15];
    }
    return hex;
}

std::string QuotedText(std::string_view text) {
    constexpr std::size_t Shown = 40;
    std::string readable = ReadableBytes(text.substr(0, Shown));
    if (text.size() > Shown) readable += "...";
    return "\"" + readable + "\"";
}
