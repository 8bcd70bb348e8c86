#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Lines for a slow reader (stderr, stdout), written by a thread of their own
// so that whoever adds them never waits. The backlog is bounded in lines and
// in bytes: when it is full, lines are dropped and counted, and once there is
// room again a notice says how many were lost.
class LineBacklog {
public:
    using Sink = std::function<void(const std::string& line)>;  // one whole line, its newline included
    using DropNotice = std::function<std::string(std::uint64_t dropped)>;

    LineBacklog(Sink sink, DropNotice notice, std::size_t limit = 1024, std::size_t byteLimit = 1 << 20);
    // Writes what is held, then ends its thread.
    ~LineBacklog();
    LineBacklog(const LineBacklog&) = delete;
    LineBacklog& operator=(const LineBacklog&) = delete;

    // Any thread; `line` without its newline.
    void Add(std::string line);
    // Waits until everything held is written, at most `limit`; false when
    // the reader is still stuck.
    bool Drain(std::chrono::milliseconds limit);

private:
    void Write();

    Sink FSink;
    DropNotice FNotice;
    std::size_t FLimit;
    std::size_t FByteLimit;
    std::size_t FBytes = 0;  // held in FLines
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<std::string> FLines;
    std::uint64_t FDropped = 0;
    bool FEnding = false;
    bool FWriting = false;
    std::thread FWriter;
};

// Write one line to the standard error or output in one call, so lines never mix.
void WriteToStandardError(const std::string& line);
void WriteToStandardOutput(const std::string& line);
