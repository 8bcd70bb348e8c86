/*
 * Cuts a stream of bytes into frames, by end byte, fixed length, a match with a known request, or
 * time. Push takes one byte and returns a frame once it is complete; Expire, called as time
 * passes, closes or drops what is left unfinished.
 */
#include "Framer.h"

namespace described {

std::optional<std::string> Framer::Push(char byte, TimePoint now, const IsRequest& isRequest) {
    const bool starts = FRules.starts.find(byte) != std::string::npos;
    // Where start bytes are defined, bytes between frames are ignored.
    if (!FRules.starts.empty() && !FOpen && !starts) return std::nullopt;
    if (FRules.ends.find(byte) != std::string::npos) {
        std::string frame = std::move(FFrame);
        if (FRules.keepEnds && (FOpen || FRules.starts.empty())) frame += byte;
        Reset();
        if (frame.empty()) return std::nullopt;
        return frame;
    }
    // A start byte inside a frame begins it anew, dropping what came before.
    if (starts) FFrame.clear();
    // The time-out runs from the first byte, and later bytes don't extend it.
    if (FFrame.empty()) FStarted = now;
    FOpen = true;
    FFrame += byte;
    if (FRules.length && FFrame.size() >= FRules.length) {
        std::string frame = std::move(FFrame);
        Reset();
        return frame;
    }
    if (FRules.completeOnMatch) {
        // With no start byte, junk before a request is dropped: any tail that
        // is one will do, up to the longest such request.
        const std::size_t size = FFrame.size();
        const std::size_t first = FRules.starts.empty() && size > LongestMatchedTail ? size - LongestMatchedTail : 0;
        const std::size_t last = FRules.starts.empty() ? size : 1;
        // Longest tail first: "xxP" is tried as "xxP", "xP" and "P". With start bytes, only the
        // whole frame is tried.
        for (std::size_t from = first; from < last; ++from) {
            if (isRequest(std::string_view(FFrame).substr(from))) {
                std::string frame = FFrame.substr(from);
                Reset();
                return frame;
            }
        }
    }
    // An overlong frame is discarded, not returned.
    if (FFrame.size() >= std::min(FRules.longest, FramingRules::LongestFrame)) Reset();
    return std::nullopt;
}

std::optional<std::string> Framer::Expire(TimePoint now) {
    const auto deadline = Deadline();
    if (!deadline || now < *deadline) return std::nullopt;
    std::string frame = std::move(FFrame);
    Reset();
    if (!FRules.endOnTimeout || frame.empty()) return std::nullopt;
    return frame;
}

std::optional<Framer::TimePoint> Framer::Deadline() const {
    if (FFrame.empty() || FRules.timeout.count() <= 0) return std::nullopt;
    return FStarted + FRules.timeout;
}

}  // namespace described
