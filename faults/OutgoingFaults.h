#pragma once

#include "FaultMark.h"
#include "FaultSettings.h"
#include "LineSettings.h"
#include "SeededRandom.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// The step between the protocol and the port: every string the scale sends
// passes here and is sent at once, withheld, delayed, damaged, cut or paced
// as the settings say. What is not sent at once waits in order (a serial
// line never reorders) until Due hands it to the caller to write. No I/O
// and no clock of its own: every call is for the moment `now`.
class OutgoingFaults {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    enum class Source {
        Reply,    // the answer to a request
        Unasked,  // a stream's frame, the end of a wait, garbage
    };

    struct Outgoing {
        std::string bytes;
        Source source = Source::Reply;
        // Its last byte is a checksum over the rest (a Toledo frame): a
        // garble may spoil that instead of a bit.
        bool checksumLast = false;
    };

    // Bytes due from what waited: all of one string, or a paced part of it.
    struct Piece {
        Source source;
        std::string bytes;
        bool continued;  // not its string's first bytes
    };

    struct Decision {
        std::string now;  // to write at once; empty when withheld or queued
        FaultMark mark;
    };

    // Waiting output beyond this is withheld: a flood against a long delay
    // or a slow paced line must not grow without bound.
    static constexpr std::size_t MostQueuedBytes = 1 << 20;

    explicit OutgoingFaults(const SeededRandom& random) : FRandom(random) {}

    void Use(const FaultSettings& settings) { FSettings = settings; }
    const FaultSettings& Settings() const { return FSettings; }
    // The line whose speed pacing follows and whose data bits a flip stays in.
    void UseLine(const LineSettings& line) { FLine = line; }

    Decision Send(Outgoing outgoing, TimePoint now);
    // `count` random bytes for the host, behind whatever waits; always
    // queued, due at once unless something waits before them.
    Decision Garbage(std::size_t count, TimePoint now);

    // Everything whose time has come by `now`, in order; empty when nothing.
    std::vector<Piece> Due(TimePoint now);
    // When Due next has something; nothing when nothing waits.
    std::optional<TimePoint> NextDue() const;
    // Forgets what waits: after a stop, an unplug or a power-off none of it
    // may go out later.
    void Cancel();
    std::size_t QueuedBytes() const { return FQueuedBytes; }

private:
    // A run of bytes: all at `start`, or paced, byte i at start + (i + 1) × step.
    struct Write {
        TimePoint start;
        std::chrono::nanoseconds step{0};
        std::string bytes;
        Source source;
        std::size_t sent = 0;

        TimePoint NextAt() const { return start + step * static_cast<std::chrono::nanoseconds::rep>(sent + 1); }
        TimePoint EndAt() const { return step.count() ? start + step * static_cast<std::chrono::nanoseconds::rep>(bytes.size()) : start; }
    };

    // `hold`: queued even when it could go at once.
    Decision Queue(std::string bytes, Source source, std::chrono::nanoseconds delay, TimePoint now, FaultMark mark,
                   bool hold = false);

    const SeededRandom& FRandom;
    FaultSettings FSettings;
    LineSettings FLine;
    std::uint64_t FReplies = 0;
    std::uint64_t FUnasked = 0;
    std::uint64_t FGarbage = 0;
    std::deque<Write> FWaiting;
    std::size_t FQueuedBytes = 0;
};
