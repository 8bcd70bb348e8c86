/*
 * Replays a recorded scale from the host's bytes and the clock. UseLine starts the clock, and
 * NextUnasked then feeds the recorded stream to Due until Reply matches a request. Reply gathers
 * bytes in FReceived and lets Answer choose a recorded reply, whose early pieces return at once
 * and whose later ones wait in FOwed. NextDue tells when Due next has something to send.
 */
#include "ReplayProtocol.h"

#include <algorithm>
#include <cmath>

namespace {

using std::chrono::microseconds;
using std::chrono::nanoseconds;

// A piece due this soon goes with the request's answer: a timer can't be that quick.
constexpr microseconds AtOnce{1000};
// Output this late didn't go for a reason (the line unplugged, the program
// held up): none of it goes in a burst afterwards.
constexpr microseconds Stale{1'000'000};
// A looping stream of one chunk recorded at its start repeats no faster.
constexpr microseconds LeastRound{10'000};

}  // namespace

// FNext is sized through FScript, which is declared and so initialised before it; `script` has
// been moved from by then.
ReplayProtocol::ReplayProtocol(std::shared_ptr<const ReplayScript> script, const ReplaySettings& settings,
                               LineSettings line, UnmatchedHandler onUnmatched)
    : FScript(std::move(script)), FSettings(settings), FLine(line), FOnUnmatched(std::move(onUnmatched)),
      FNext(FScript->Requests().size(), 0) {}

// FNext isn't reset: after a reopened link each request goes on with the reply it had reached.
void ReplayProtocol::UseLine(const LineSettings&) {
    FStart = Scale::Clock::now();
    FReceived.clear();
    FOwed.clear();
    FAsked = false;
    FUnaskedAt = 0;
    FRound = 0;
}

// At timing 0.5 a recorded 300000 us becomes 150 ms; at 0 every delay vanishes.
nanoseconds ReplayProtocol::Scaled(std::int64_t us) const {
    return nanoseconds(std::llround(static_cast<double>(us) * 1000.0 * FSettings.timing));
}

// Tries all patterns at each position of the gathered bytes. A whole match is answered, a possible
// beginning waits for the next read, and a byte that fits nothing is set aside so that matching
// can resume at the next one.
std::string ReplayProtocol::Reply(const std::string& request, Scale&, TimePoint now) {
    const auto& requests = FScript->Requests();
    FReceived += Compared(request, FScript->Rules());
    std::string answer;
    std::string unmatched;
    const auto flushUnmatched = [&] {
        if (unmatched.empty()) return;
        if (FOnUnmatched) FOnUnmatched(unmatched);
        if (FScript->Unmatched()) answer += *FScript->Unmatched();
        unmatched.clear();
    };
    std::size_t at = 0;
    while (at < FReceived.size()) {
        const std::string_view rest = std::string_view(FReceived).substr(at);
        std::optional<std::size_t> whole;
        bool maybe = false;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            switch (requests[i].pattern.Against(rest)) {
            case RequestPattern::Fit::Whole:
                // The longest whole match wins, and the first recorded one on a tie. A whole match
                // also beats a prefix, so a complete short request is answered without waiting to
                // see whether a longer one follows.
                if (!whole || requests[i].pattern.Size() > requests[*whole].pattern.Size()) whole = i;
                break;
            case RequestPattern::Fit::Prefix: maybe = true; break;
            case RequestPattern::Fit::None: break;
            }
        }
        if (whole) {
            // Bytes set aside came before this request, so they are reported and answered first.
            flushUnmatched();
            Answer(*whole, now, answer);
            at += requests[*whole].pattern.Size();
        } else if (maybe) {
            break;
        } else {
            unmatched += rest.front();
            ++at;
        }
    }
    // Drops what was matched or set aside and keeps an unfinished request for the next call.
    FReceived.erase(0, at);
    flushUnmatched();
    return answer;
}

void ReplayProtocol::Answer(std::size_t request, TimePoint at, std::string& now) {
    const auto& replies = FScript->Requests()[request].replies;
    std::size_t& next = FNext[request];
    const ReplayScript::Reply& reply = replies[next];
    // `reply` was picked before the index moves on. With three replies the order is 0, 1, 2 and
    // then 2 again, or back to 0 with Cycle.
    if (next + 1 < replies.size()) ++next;
    else if (FSettings.repeat == ReplaySettings::Repeat::Cycle) next = 0;
    // What the scale said after this request is all it said: what it still
    // owed the one before went unsaid.
    FOwed.clear();
    // Set only for a matched request, so unmatched bytes don't stop the unasked stream.
    FAsked = true;
    // Once one piece is queued the rest are queued too, however soon they are due, so a reply
    // can't overtake itself.
    for (const ReplayScript::Piece& piece : reply) {
        const nanoseconds after = Scaled(piece.afterUs);
        if (FOwed.empty() && after < AtOnce) now += piece.bytes;
        else FOwed.push_back({at + after, piece.bytes});
    }
}

std::optional<ReplayProtocol::Timed> ReplayProtocol::NextUnasked() const {
    const auto& unasked = FScript->Unasked();
    if (!FStart || FAsked || unasked.empty()) return std::nullopt;
    if (FRound > 0 && !FSettings.loop) return std::nullopt;
    // A stream keeps its pace when replies come at once.
    const double pace = FSettings.timing > 0 ? FSettings.timing : 1.0;
    const auto scaled = [pace](std::int64_t us) {
        return nanoseconds(std::llround(static_cast<double>(us) * 1000.0 * pace));
    };
    // Chunks at 0, 100 and 200 ms have a span of 200 and a mean gap of 100, so a round lasts 300
    // ms and the second starts at 300. A single chunk at 500 ms repeats every 500 ms. LeastRound
    // keeps a round above zero, without which the loop in Due would never end.
    const std::int64_t first = unasked.front().us;
    const std::int64_t span = unasked.back().us - first;
    // One round lasts what the recording's stream did and one gap more.
    const std::int64_t gap = unasked.size() > 1 ? span / static_cast<std::int64_t>(unasked.size() - 1) : first;
    const nanoseconds round = std::max<nanoseconds>(scaled(span + gap), LeastRound);
    const RecordedChunk& chunk = unasked[FUnaskedAt];
    return Timed{*FStart + scaled(chunk.us) + round * static_cast<nanoseconds::rep>(FRound), chunk.bytes};
}

std::string ReplayProtocol::Due(Scale&, TimePoint now) {
    std::vector<Timed> due;
    while (!FOwed.empty() && FOwed.front().at <= now) {
        due.push_back(std::move(FOwed.front()));
        FOwed.pop_front();
    }
    // NextUnasked works from FUnaskedAt and FRound, so both must move on before it is asked again.
    // After a long pause this walks through the missed chunks too, which keeps the stream on its
    // schedule.
    for (auto next = NextUnasked(); next && next->at <= now; next = NextUnasked()) {
        due.push_back(std::move(*next));
        if (++FUnaskedAt == FScript->Unasked().size()) {
            FUnaskedAt = 0;
            ++FRound;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Timed& a, const Timed& b) { return a.at < b.at; });
    std::string out;
    // Late output is dropped only here, after it has left the queue: a piece 999 ms late still
    // goes, one a full second late doesn't.
    for (const Timed& timed : due)
        if (now - timed.at < Stale) out += timed.bytes;
    return out;
}

// Only looks and takes nothing out, so it can be asked repeatedly. The front of FOwed is the
// earliest piece as long as a reply's pieces are in time order.
std::optional<ReplayProtocol::TimePoint> ReplayProtocol::NextDue(const Scale&, TimePoint) const {
    std::optional<TimePoint> next;
    if (!FOwed.empty()) next = FOwed.front().at;
    if (const auto unasked = NextUnasked(); unasked && (!next || unasked->at < *next)) next = unasked->at;
    return next;
}
