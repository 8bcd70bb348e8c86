#pragma once

#include <cstdint>
#include <string>

// Bytes that crossed the line in one read, seen from the scale's side: what
// it received (rx, the host's) or what it sent (tx), and when, in
// microseconds from the start of the recording.
struct RecordedChunk {
    enum class Direction { Rx, Tx };

    Direction direction = Direction::Rx;
    std::int64_t us = 0;
    std::string bytes;

    friend bool operator==(const RecordedChunk&, const RecordedChunk&) = default;
};
