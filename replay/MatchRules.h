#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a replay compares the host's request with the recorded ones: byte for
// byte, unless these say otherwise.
struct MatchRules {
    // Spaces and tabs are left out of both before comparing.
    bool whitespace = false;
    // This many bytes before the request's line end (its last CR and LF),
    // or its last bytes when it has none, may be anything.
    std::size_t checksum = 0;
    // Bytes at these places (from 0, counted after whitespace is left out)
    // may be anything: a counter, a sequence number.
    struct Span {
        std::size_t from = 0;
        std::size_t length = 1;
    };
    std::vector<Span> counters;
};

// "exact", or rules separated by commas: "whitespace", "checksum" (one byte)
// or "checksum=N", "counter=AT" (one byte) or "counter=AT:LENGTH", AT
// counting from 1. Nothing, with `error` saying what is wrong, otherwise.
std::optional<MatchRules> ParseMatchRules(std::string_view text, std::string& error);
