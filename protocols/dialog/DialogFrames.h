#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// Cuts what a till sends into its requests: a record "STX ... ETX", a
// result request ENQ. EOT (any number) resets the interface and is never
// answered, inside a frame too; other bytes outside a frame are ignored. A
// frame that doesn't end within the time-out is forgotten, as is one that
// grows past the longest a till sends (once, reported as too long).
class DialogFrames {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Request {
        enum class Kind {
            Record,         // `content`: what lay between STX and ETX
            ResultRequest,  // ENQ
            TooLong,        // a frame past LongestFrame bytes
        };
        Kind kind;
        std::string content;
    };

    // A frame longer than this, STX and ETX included, is an overflow.
    static constexpr std::size_t LongestFrame = 60;

    explicit DialogFrames(std::chrono::milliseconds timeout = std::chrono::milliseconds(500)) : FTimeout(timeout) {}

    // The request `byte` completes, if any.
    std::optional<Request> Take(char byte, TimePoint now);

private:
    enum class State { Idle, Frame, Skipping };

    std::chrono::milliseconds FTimeout;
    State FState = State::Idle;
    std::string FContent;
    TimePoint FStarted{};
};
