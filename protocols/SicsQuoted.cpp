/*
 * Writes text as a quoted parameter and reads one back, giving nothing for malformed input.
 */
#include "SicsQuoted.h"

std::string SicsQuoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::optional<std::string> SicsUnquoted(std::string_view parameter) {
    if (parameter.size() < 2 || parameter.front() != '"' || parameter.back() != '"') return std::nullopt;
    const std::string_view inside = parameter.substr(1, parameter.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const char c = inside[i];
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where
        // unsigned, they fail the second.
        if (c < 0x20 || c > 0x7E) return std::nullopt;
        // A backslash just before the closing quote escapes it: the text never closes.
        if (c == '\\' && i + 1 == inside.size()) return std::nullopt;
        // inside[i + 1] exists, since a final backslash has already returned. Before anything but
        // a quote, a backslash stays in the text.
        if (c == '\\' && inside[i + 1] == '"') {
            text += '"';
            ++i;
        } else if (c == '"') {
            return std::nullopt;
        } else {
            text += c;
        }
    }
    return text;
}
