/*
 * Carries bytes between a host and a real scale behind a Protocol that answers nothing itself.
 * Reply hands the host's read on to the scale and returns an empty string; what the scale sends
 * gathers in FForHost until Due takes it.
 */
#include "Tap.h"

#include <utility>

namespace {

// The runtime's protocol while tapping: frames nothing, makes nothing up.
class TapProtocol final : public Protocol {
public:
    TapProtocol(Tap& tap, LineSettings line) : FTap(tap), FLine(line) {}

    Framing InputFraming() const override { return Framing::WholeReads; }
    LineSettings DefaultLine() const override { return FLine; }

    std::string Reply(const std::string& request, Scale&, TimePoint now) override {
        FTap.FromHost(request, now);
        return {};
    }
    std::string Due(Scale&, TimePoint) override { return FTap.TakeForHost(); }
    std::optional<TimePoint> NextDue(const Scale&, TimePoint now) const override {
        // Held bytes are due at once; with none held there is no time to wait for.
        if (FTap.Holding()) return now;
        return std::nullopt;
    }

private:
    Tap& FTap;
    LineSettings FLine;
};

}  // namespace

Tap::Tap(Clock::time_point start, LineSettings line, Recorder recorder)
    : FStart(start), FLine(line), FRecorder(std::move(recorder)) {}

std::unique_ptr<Protocol> Tap::NewProtocol() { return std::make_unique<TapProtocol>(*this, FLine); }

void Tap::Record(RecordedChunk::Direction direction, const std::string& bytes, Clock::time_point at) const {
    if (!FRecorder || bytes.empty()) return;
    // A chunk timed before the start counts as 0: 250 microseconds early gives -250, recorded as
    // 0.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(at - FStart).count();
    FRecorder({direction, us < 0 ? 0 : us, bytes});
}

void Tap::FromHost(const std::string& bytes, Clock::time_point at) {
    // Recorded even while there is no scale to write to.
    Record(RecordedChunk::Direction::Rx, bytes, at);
    if (FScale) FScale->Write(bytes);
}

void Tap::FromScale(const std::string& bytes, Clock::time_point at) {
    Record(RecordedChunk::Direction::Tx, bytes, at);
    FForHost += bytes;
}

std::string Tap::TakeForHost() { return std::exchange(FForHost, {}); }
