#pragma once

#include "ScaleObserver.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Bytes the protocol made, on their way to the port.
struct Outgoing {
    TrafficEvent::Kind kind;  // Reply or Unasked
    std::string bytes;
    // Not its string's first bytes (a paced string goes out in pieces): no
    // new reply.
    bool continued = false;
};

// The one step every outgoing byte string passes between the protocol and
// the link: a reply to a delivery and every piece of unasked output. A stage
// may pass the bytes on as they are, change them, drop them or hold them
// back; what it holds back it hands over later through Due, at the moment it
// names with NextDue, and the runtime then writes it through the link's
// unasked-write path (a held-back reply still counts as a reply). Without a
// stage every byte string goes out as it came. Main thread only, like the
// protocol; observers see only what was written.
class OutgoingStage {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~OutgoingStage() = default;

    // What goes out now for `out`; empty to send nothing now.
    virtual std::string Pass(const Outgoing& out, TimePoint now) = 0;
    // The earliest moment Due may have something; nothing when it holds nothing.
    virtual std::optional<TimePoint> NextDue(TimePoint) const { return std::nullopt; }
    // What is due at `now`, in the order it is to go out.
    virtual std::vector<Outgoing> Due(TimePoint) { return {}; }
    // The link is gone (stop, a protocol or line switch): nothing held back
    // may reach the next one.
    virtual void Reset() {}
};
