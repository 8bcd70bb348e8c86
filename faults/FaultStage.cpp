/*
 * Translates between the runtime's traffic kinds and the fault engine's sources, refreshing the
 * line settings before new output is handled. Pass returns what may be written at once; what was
 * queued comes out later through Due, which the caller has to keep asking.
 */
#include "FaultStage.h"

namespace {

OutgoingFaults::Source SourceOf(TrafficEvent::Kind kind) {
    return kind == TrafficEvent::Kind::Reply ? OutgoingFaults::Source::Reply : OutgoingFaults::Source::Unasked;
}

TrafficEvent::Kind KindOf(OutgoingFaults::Source source) {
    return source == OutgoingFaults::Source::Reply ? TrafficEvent::Kind::Reply : TrafficEvent::Kind::Unasked;
}

}  // namespace

void FaultStage::Garbage(std::size_t count, TimePoint now) {
    // Must come first, as the random bytes are masked to this line's data bits.
    if (FLine) FFaults.UseLine(FLine());
    FFaults.Garbage(count, now);
}

std::string FaultStage::Pass(const Outgoing& out, TimePoint now) {
    if (FLine) FFaults.UseLine(FLine());
    const bool checksumLast = FChecksumLast && FChecksumLast();
    OutgoingFaults::Decision decision = FFaults.Send({out.bytes, SourceOf(out.kind), checksumLast}, now);
    if (decision.mark.Faulty() && FOnMark) FOnMark(out.kind, out.bytes, decision.mark, now);
    return std::move(decision.now);
}

std::vector<Outgoing> FaultStage::Due(TimePoint now) {
    std::vector<Outgoing> due;
    for (OutgoingFaults::Piece& piece : FFaults.Due(now))
        due.push_back({KindOf(piece.source), std::move(piece.bytes), piece.continued});
    return due;
}
