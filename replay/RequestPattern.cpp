/*
 * Matches received bytes against a recorded request in which some positions accept anything. The
 * constructor marks those positions in FAny, which runs parallel to FBytes, and Against walks the
 * two together.
 */
#include "RequestPattern.h"

#include <algorithm>

std::string Compared(std::string_view bytes, const MatchRules& rules) {
    std::string kept(bytes);
    if (rules.whitespace) std::erase_if(kept, [](char c) { return c == ' ' || c == '\t'; });
    return kept;
}

RequestPattern::RequestPattern(std::string recorded, const MatchRules& rules)
    : FBytes(std::move(recorded)), FAny(FBytes.size(), false) {
    // A span reaching past the end of the request is clipped to its size.
    for (const MatchRules::Span& span : rules.counters)
        for (std::size_t at = span.from; at < span.from + span.length && at < FAny.size(); ++at) FAny[at] = true;
    if (rules.checksum > 0) {
        // The checksum is counted back from before the line ending, which must still match: with a
        // checksum of 2, "AB12\r" frees only '1' and '2'.
        std::size_t end = FBytes.size();
        while (end > 0 && (FBytes[end - 1] == '\r' || FBytes[end - 1] == '\n')) --end;
        for (std::size_t n = 0; n < rules.checksum && end > 0; ++n) FAny[--end] = true;
    }
}

// For a recorded "ABC" without free positions, "AB" is Prefix, "ABCD" is Whole and "AX" is None.
RequestPattern::Fit RequestPattern::Against(std::string_view received) const {
    const std::size_t compared = std::min(received.size(), FBytes.size());
    for (std::size_t at = 0; at < compared; ++at)
        if (!FAny[at] && received[at] != FBytes[at]) return Fit::None;
    return received.size() >= FBytes.size() ? Fit::Whole : Fit::Prefix;
}
