#pragma once

#include "LineSettings.h"
#include "Protocol.h"
#include "ReplayScript.h"
#include "ReplaySettings.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A recorded scale as a protocol: each request that matches a recorded one
// gets the reply recorded after it, at its recorded delay; what the scale
// sent unasked before the first request goes out on its recorded times
// until a request comes. Bytes from the host are read as they come, in any
// pieces, and matched as soon as they make a request; bytes that can begin
// no recorded request are an unmatched request, told to the handler and
// answered as the recording says (nothing unless it says). The scale itself
// is never read or changed.
class ReplayProtocol final : public Protocol {
public:
    using UnmatchedHandler = std::function<void(const std::string& bytes)>;

    ReplayProtocol(std::shared_ptr<const ReplayScript> script, const ReplaySettings& settings, LineSettings line,
                   UnmatchedHandler onUnmatched);

    Framing InputFraming() const override { return Framing::WholeReads; }
    LineSettings DefaultLine() const override { return FLine; }
    // The link has just opened: the recording's clock starts now.
    void UseLine(const LineSettings&) override;

    std::string Reply(const std::string& request, Scale& scale, TimePoint now) override;
    std::string Due(Scale& scale, TimePoint now) override;
    std::optional<TimePoint> NextDue(const Scale&, TimePoint) const override;

    // What is owed later and not yet sent, for tests.
    std::size_t Owed() const { return FOwed.size(); }

private:
    struct Timed {
        TimePoint at;
        std::string bytes;
    };
    // The reply `request` gets this time; its first pieces due at once go in `now`.
    void Answer(std::size_t request, TimePoint at, std::string& now);
    std::optional<Timed> NextUnasked() const;
    std::chrono::nanoseconds Scaled(std::int64_t us) const;

    std::shared_ptr<const ReplayScript> FScript;
    ReplaySettings FSettings;
    LineSettings FLine;
    UnmatchedHandler FOnUnmatched;

    std::string FReceived;          // as compared, not yet a whole request
    std::vector<std::size_t> FNext;  // per recorded request, its next reply
    std::deque<Timed> FOwed;        // later pieces of the current reply

    std::optional<TimePoint> FStart;  // the recording's zero; none until the link opens
    bool FAsked = false;              // a request came: the unasked output ends
    std::size_t FUnaskedAt = 0;       // the next unasked chunk
    std::uint64_t FRound = 0;         // how often the unasked output looped
};
