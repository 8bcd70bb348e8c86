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
            text += '<' + ByteCode(b) + '>';
        } else {
            text += c;
        }
    }
    return text;
}

std::string ByteCode(unsigned char byte) { return {'0', 'x', UpperDigits[byte >> 4], UpperDigits[byte & 15]}; }

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> ParseReadableBytes(std::string_view text, std::string* error) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '<') {
            bytes += text[at++];
            continue;
        }
        const std::size_t close = text.find('>', at);
        const std::string_view name = close == std::string_view::npos ? std::string_view() : text.substr(at + 1, close - at - 1);
        std::optional<unsigned> byte;
        for (unsigned b = 0; b < 32 && !byte; ++b)
            if (name == ControlNames[b]) byte = b;
        if (name == "DEL") byte = 0x7F;
        if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
            if (const int high = HexDigitValue(name[2]), low = HexDigitValue(name[3]); high >= 0 && low >= 0)
                byte = static_cast<unsigned>(high * 16 + low);
        }
        if (!byte) {
            if (error)
                *error = "at character " + std::to_string(at + 1) +
                         ": '<' starts a byte's name (<CR>) or code (<0x3C>) and ends with '>'";
            return std::nullopt;
        }
        bytes += static_cast<char>(*byte);
        at = close + 1;
    }
    return bytes;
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
