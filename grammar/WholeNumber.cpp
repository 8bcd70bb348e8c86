/*
 * Checks every character before converting, so that from_chars is left to detect overflow.
 */
#include "WholeNumber.h"

#include <charconv>

std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t most) {
    if (text.empty()) return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits too large for 64 bits give an error here, not a wrapped value.
    if (error != std::errc() || end != text.data() + text.size() || value > most) return std::nullopt;
    return value;
}
