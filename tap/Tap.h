#pragma once

#include "Protocol.h"
#include "RecordedChunk.h"
#include "ScaleLine.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// What passes between a host and a real scale: the host's bytes go to the
// scale at once, the scale's wait for the runtime to take them to the host
// (through the fault stage, as any output). Each chunk is told to the
// recorder as it passed, before any fault, with its time from the start.
// The runtime speaks through NewProtocol. Main thread only.
class Tap {
public:
    using Clock = std::chrono::steady_clock;
    using Recorder = std::function<void(const RecordedChunk&)>;

    Tap(Clock::time_point start, LineSettings line, Recorder recorder);

    // Where the host's bytes go; null while there is none.
    void UseScale(ScaleLine* scale) { FScale = scale; }
    std::unique_ptr<Protocol> NewProtocol();

    void FromHost(const std::string& bytes, Clock::time_point at);
    void FromScale(const std::string& bytes, Clock::time_point at);
    // What the scale sent that the host hasn't been given.
    bool Holding() const { return !FForHost.empty(); }
    std::string TakeForHost();

private:
    void Record(RecordedChunk::Direction direction, const std::string& bytes, Clock::time_point at) const;

    Clock::time_point FStart;
    LineSettings FLine;
    Recorder FRecorder;
    ScaleLine* FScale = nullptr;
    std::string FForHost;
};
