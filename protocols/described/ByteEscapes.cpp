/*
 * Turns escaped text into raw bytes in one pass, stopping at the first bad escape. Bytes decoded
 * before it are discarded, and `error` is written on failure if given.
 */
#include "ByteEscapes.h"

namespace described {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> DecodeEscapes(std::string_view text, std::string* error) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (i + 1 >= text.size()) {
            if (error) *error = "a lone \\ at the end";
            return std::nullopt;
        }
        // Steps onto the escape letter, so the loop goes on after it.
        const char c = text[++i];
        switch (c) {
        case 'r': bytes += '\r'; break;
        case 'n': bytes += '\n'; break;
        case 't': bytes += '\t'; break;
        case '\\': case '{': case '}': bytes += c; break;
        case 'x': {
            // A missing digit counts as a bad one, so "\x4" at the end fails. "\x41" gives 4 * 16
            // + 1 = 65, the letter A.
            const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                if (error) *error = "\\x takes exactly two hex digits";
                return std::nullopt;
            }
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            if (error) *error = std::string("unknown escape \\") + c;
            return std::nullopt;
        }
    }
    return bytes;
}

}  // namespace described
