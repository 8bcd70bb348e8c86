#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace described {

// How a file's requests are cut out of the bytes a host sends.
struct FramingRules {
    std::string ends;     // any of these bytes ends a frame; empty frames are skipped
    bool keepEnds = false;  // the byte that ends a frame is part of it
    std::string starts;   // any of these starts a frame (part of it); bytes outside one are dropped
    std::size_t length = 0;        // every frame exactly this long
    bool completeOnMatch = false;  // a frame ends as soon as it is a request
    std::chrono::milliseconds timeout{0};  // a partial frame older than this...
    bool endOnTimeout = false;             // ...is a frame (else it is dropped)
    std::size_t longest = 64;              // a partial frame this long is dropped

    static constexpr std::size_t LongestFrame = 1024;
    // What complete-on-match looks for at the end of the bytes, without a start byte.
    static constexpr std::size_t LongestMatchedTail = 64;
};

// Cuts frames, one byte at a time. Main thread only.
class Framer {
    static constexpr std::size_t LongestMatchedTail = FramingRules::LongestMatchedTail;
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using IsRequest = std::function<bool(std::string_view)>;

    explicit Framer(FramingRules rules) : FRules(std::move(rules)) {}

    // A frame that `byte` completes.
    std::optional<std::string> Push(char byte, TimePoint now, const IsRequest& isRequest);
    // The partial frame, when its time is up: a frame, or dropped.
    std::optional<std::string> Expire(TimePoint now);
    std::optional<TimePoint> Deadline() const;
    void Reset() { FFrame.clear(), FOpen = false; }

private:
    FramingRules FRules;
    std::string FFrame;
    bool FOpen = false;
    TimePoint FStarted{};
};

}  // namespace described
