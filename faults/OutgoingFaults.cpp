/*
 * Decides the fate of each outgoing string and holds back what may not leave yet. Send withholds,
 * cuts, garbles and delays in that order; Queue then either hands the bytes straight back or
 * appends them to one waiting list, which garbage joins too. Due drains that list from the front
 * as time passes, and NextDue tells when to ask again. The count of queued bytes has to follow the
 * list, since the backlog limit rests on it.
 */
#include "OutgoingFaults.h"

#include "ByteText.h"
#include "CharacterTime.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Which draws a string takes, so that replies, unasked output and garbage
// each keep their own sequence.
enum Stream : std::uint64_t { Replies = 1, Unasked = 2, Garbage = 3 };

std::string Hex(unsigned byte) { return ByteCode(static_cast<unsigned char>(byte & 0xFFu)); }

// The bits a character carries on this line: a 7-bit line has no bit 7 to flip.
unsigned DataMask(const LineSettings& line) {
    // The clamp keeps the mask between 0x1F and 0xFF; 7 data bits give 0x7F.
    const unsigned bits = std::clamp(line.DataBits, 5u, 8u);
    return (1u << bits) - 1;
}

}  // namespace

OutgoingFaults::Decision OutgoingFaults::Send(Outgoing outgoing, TimePoint now) {
    const bool reply = outgoing.source == Source::Reply;
    // The index is used up even when the string is empty or withheld, so later strings keep their
    // own draws whatever happens to this one.
    SeededRandom::Draws draws = FRandom.For(reply ? Replies : Unasked, reply ? FReplies++ : FUnasked++);
    FaultMark mark;
    mark.length = outgoing.bytes.size();
    if (outgoing.bytes.empty()) return {{}, mark};

    // Empty strings have returned by now and do not count; replies and unasked output both do.
    if (FSettings.dropNext > 0) {
        --FSettings.dropNext;
        mark.withheldBy = "drop next";
        return {{}, mark};
    }
    if (draws.Chance(FSettings.drop)) {
        mark.withheldBy = "drop";
        return {{}, mark};
    }

    std::string bytes = std::move(outgoing.bytes);
    bool checksumSent = outgoing.checksumLast;
    if (bytes.size() >= 2 && draws.Chance(FSettings.truncate)) {
        // Of 18 bytes, Below(17) gives 0 to 16, so 1 to 17 are kept: at least one goes out and at
        // least one is lost.
        const std::size_t kept = 1 + static_cast<std::size_t>(draws.Below(bytes.size() - 1));
        bytes.resize(kept);
        mark.cutAfter = kept;
        // The checksum went with the cut end, so a garble now flips a bit instead.
        checksumSent = false;
    }
    if (draws.Chance(FSettings.garble)) {
        if (checksumSent && draws.Below(2) == 0) {
            // A 7-bit checksum (the Toledo frame's): any other 7-bit value.
            const unsigned was = static_cast<unsigned char>(bytes.back());
            // Adds 1 to 127 modulo 128, which cannot come back to the same 7-bit value: 0x2B
            // becomes 0x2C for draw 0 and 0x2A for draw 126.
            const unsigned wrong = (was + 1 + static_cast<unsigned>(draws.Below(127))) & 0x7Fu;
            bytes.back() = static_cast<char>(wrong);
            mark.damage = "checksum " + Hex(was) + " sent as " + Hex(wrong);
        } else {
            const std::size_t at = static_cast<std::size_t>(draws.Below(bytes.size()));
            const unsigned mask = DataMask(FLine);
            // The mask's set bits are its lowest ones, so their count is the range of bit numbers:
            // 0 to 6 for 0x7F.
            const unsigned bit = static_cast<unsigned>(draws.Below(static_cast<std::uint64_t>(std::popcount(mask))));
            const unsigned was = static_cast<unsigned char>(bytes[at]);
            const unsigned flipped = was ^ (1u << bit);
            bytes[at] = static_cast<char>(flipped);
            mark.damage = "bit " + std::to_string(bit) + " of byte " + std::to_string(at + 1) + " flipped (" + Hex(was) +
                          " to " + Hex(flipped) + ")";
        }
    }
    std::chrono::nanoseconds delay{0};
    if (FSettings.delayMs > 0 || FSettings.jitterMs > 0) {
        // Milliseconds to nanoseconds: a jitter of 10 ms and a draw of 0.72 add 7.2 ms to the
        // fixed delay.
        const double jitter = draws.Unit() * FSettings.jitterMs * 1e6;
        delay = std::chrono::milliseconds(FSettings.delayMs) + std::chrono::nanoseconds(std::llround(jitter));
    }
    mark.delay = delay;
    return Queue(std::move(bytes), outgoing.source, delay, now, std::move(mark));
}

OutgoingFaults::Decision OutgoingFaults::Garbage(std::size_t count, TimePoint now) {
    SeededRandom::Draws draws = FRandom.For(Stream::Garbage, FGarbage++);
    const unsigned mask = DataMask(FLine);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(static_cast<unsigned>(draws.Below(256)) & mask);
    FaultMark mark;
    mark.length = count;
    // Always queued, due at once: a command makes it, and only the caller's
    // next Due can write it.
    return Queue(std::move(bytes), Source::Unasked, std::chrono::nanoseconds(0), now, std::move(mark), true);
}

OutgoingFaults::Decision OutgoingFaults::Queue(std::string bytes, Source source, std::chrono::nanoseconds delay,
                                               TimePoint now, FaultMark mark, bool hold) {
    mark.paced = FSettings.pace;
    // Even an undelayed string must queue while others wait, or it would overtake them.
    if (!hold && !FSettings.pace && delay.count() == 0 && FWaiting.empty()) return {std::move(bytes), std::move(mark)};
    if (FQueuedBytes + bytes.size() > MostQueuedBytes) {
        // A fresh mark, because damage or delay decided earlier no longer matters for a string
        // that does not go out.
        FaultMark withheld;
        withheld.length = mark.length;
        withheld.withheldBy = "backlog";
        return {{}, withheld};
    }
    TimePoint start = now + delay;
    // Behind what waits: a line sends in order.
    if (!FWaiting.empty()) start = std::max(start, FWaiting.back().EndAt());
    const std::chrono::nanoseconds step = FSettings.pace ? CharacterTime(FLine) : std::chrono::nanoseconds(0);
    FQueuedBytes += bytes.size();
    FWaiting.push_back({start, step, std::move(bytes), source, 0});
    return {{}, std::move(mark)};
}

std::vector<OutgoingFaults::Piece> OutgoingFaults::Due(TimePoint now) {
    std::vector<Piece> due;
    while (!FWaiting.empty()) {
        Write& w = FWaiting.front();
        const std::size_t from = w.sent;
        if (w.step.count() == 0) {
            if (w.start <= now) w.sent = w.bytes.size();
        } else {
            while (w.sent < w.bytes.size() && w.NextAt() <= now) ++w.sent;
        }
        if (w.sent > from) due.push_back({w.source, w.bytes.substr(from, w.sent - from), from > 0});
        FQueuedBytes -= w.sent - from;
        // An unfinished string holds back those behind it, even if their own time has come.
        if (w.sent < w.bytes.size()) break;
        FWaiting.pop_front();
    }
    return due;
}

std::optional<OutgoingFaults::TimePoint> OutgoingFaults::NextDue() const {
    if (FWaiting.empty()) return std::nullopt;
    const Write& w = FWaiting.front();
    // A paced byte is due at the end of its character time, so the first leaves one step after
    // `start`.
    return w.step.count() == 0 ? w.start : w.NextAt();
}

void OutgoingFaults::Cancel() {
    // The stream counters stay as they are, so later strings go on with new draws.
    FWaiting.clear();
    FQueuedBytes = 0;
}
