#pragma once

#include "MatchRules.h"
#include "Recording.h"
#include "RequestPattern.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A recording as a replay plays it. The host's chunks in a row (rx with no
// tx between), each within JoinedWithin of the one before, are one request
// (a request read in pieces); the scale's chunks after it, up to the next
// request, are its reply, each piece at its recorded time after the
// request's last byte. The scale's chunks before the first request are what
// it sent unasked (a stream), at their times from the recording's start.
// Requests alike under the rules are one request with their replies in order.
class ReplayScript {
public:
    struct Piece {
        std::int64_t afterUs = 0;  // from the request's last byte
        std::string bytes;
    };
    // Empty: the scale said nothing to that request.
    using Reply = std::vector<Piece>;

    struct Request {
        RequestPattern pattern;
        std::vector<Reply> replies;  // in the order recorded
    };

    // Pieces of one request come this close: a slow line's bytes, a USB
    // adapter's latency timer (16 ms by default). A host that asks again
    // without an answer waits longer than this.
    static constexpr std::int64_t JoinedWithinUs = 50'000;

    ReplayScript(const Recording& recording, const MatchRules& rules);

    const MatchRules& Rules() const { return FRules; }
    const std::vector<Request>& Requests() const { return FRequests; }
    // The unasked chunks before the first request, in order.
    const std::vector<RecordedChunk>& Unasked() const { return FUnasked; }
    // What a request with no recording gets; nothing when the file doesn't say.
    const std::optional<std::string>& Unmatched() const { return FUnmatched; }

private:
    void Add(const std::string& request, Reply reply);

    MatchRules FRules;
    std::vector<Request> FRequests;
    std::vector<RecordedChunk> FUnasked;
    std::optional<std::string> FUnmatched;
};
