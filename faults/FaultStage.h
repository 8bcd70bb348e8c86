#pragma once

#include "OutgoingFaults.h"
#include "OutgoingStage.h"

#include <functional>
#include <string>

// The faults as the runtime's one outgoing stage: every reply and every
// piece of unasked output passes OutgoingFaults. Each fault that touched a
// string is told to the mark handler (the log) when it is decided, with the
// string as the protocol made it. Main thread only.
class FaultStage final : public OutgoingStage {
public:
    using MarkHandler =
        std::function<void(TrafficEvent::Kind kind, const std::string& bytes, const FaultMark& mark, TimePoint at)>;

    FaultStage(const SeededRandom& random, MarkHandler onMark) : FFaults(random), FOnMark(std::move(onMark)) {}

    OutgoingFaults& Faults() { return FFaults; }
    const OutgoingFaults& Faults() const { return FFaults; }
    // Whether the protocol's strings now end in a checksum (Toledo's frame
    // with one), asked of each string: the protocol may change meanwhile.
    void ChecksumLastWhen(std::function<bool()> test) { FChecksumLast = std::move(test); }
    // The line in use now, whose speed pacing follows.
    void LineWhen(std::function<LineSettings()> line) { FLine = std::move(line); }
    // `count` random bytes for the host, behind whatever waits.
    void Garbage(std::size_t count, TimePoint now);

    std::string Pass(const Outgoing& out, TimePoint now) override;
    std::optional<TimePoint> NextDue(TimePoint) const override { return FFaults.NextDue(); }
    std::vector<Outgoing> Due(TimePoint now) override;
    void Reset() override { FFaults.Cancel(); }

private:
    OutgoingFaults FFaults;
    MarkHandler FOnMark;
    std::function<bool()> FChecksumLast;
    std::function<LineSettings()> FLine;
};
