#pragma once

#include "SerialPort.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A serial port that plays a script: each status query takes the next step,
// which may bring bytes into the input queue or make the query, or the read
// after it, fail. Everything the worker read and everything written back is kept.
class ScriptedPort : public SerialPort {
public:
    struct Step {
        enum Kind { Arrive, Idle, FailQuery, FailRead, ShortRead } kind;
        std::string bytes;  // for Arrive
    };

    explicit ScriptedPort(std::vector<Step> script) : FScript(std::move(script)) {}

    THandle Open(const std::string&, int&) override { return 3; }
    bool Configure(THandle, const LineSettings&, int&) override { return true; }
    // The script's failures are passing ones: the port is never given up.
    bool Lost(THandle) override { return false; }

    bool BytesWaiting(THandle, std::size_t& count) override {
        std::lock_guard lock(FMutex);
        FFailNextRead = FShortNextRead = false;
        if (FNext < FScript.size()) {
            const Step& step = FScript[FNext++];
            switch (step.kind) {
                case Step::Arrive: FQueue += step.bytes; break;
                case Step::Idle: break;
                case Step::FailQuery: return false;
                case Step::FailRead: FFailNextRead = true; break;
                case Step::ShortRead: FShortNextRead = true; break;
            }
        } else if (FQueue.empty()) {
            // Queried at the top of a poll: every read before has been delivered.
            FDrained = true;
        }
        count = FQueue.size();
        return true;
    }

    bool Read(THandle, char* buffer, std::size_t count, std::size_t& done) override {
        std::lock_guard lock(FMutex);
        if (count == 0 || count > 1023 || count > FQueue.size()) Fail("read of more than is waiting or fits");
        if (FFailNextRead) return false;
        done = FShortNextRead ? (count + 1) / 2 : count;
        FQueue.copy(buffer, done);
        FReads.push_back(FQueue.substr(0, done));
        FQueue.erase(0, done);
        FBytesRead.fetch_add(done);
        return true;
    }

    void Write(THandle, const std::string& bytes) override {
        std::lock_guard lock(FMutex);
        FWrites.push_back(bytes);
    }
    void Close(THandle) override { ++FCloses; }
    void Pause(unsigned) override { std::this_thread::sleep_for(std::chrono::microseconds(50)); }

    // True once the script has run out and the queue is empty.
    bool Drained() const {
        std::lock_guard lock(FMutex);
        return FDrained;
    }

    std::size_t BytesRead() const { return FBytesRead.load(); }
    std::vector<std::string> Reads() const {
        std::lock_guard lock(FMutex);
        return FReads;
    }
    std::vector<std::string> Writes() const {
        std::lock_guard lock(FMutex);
        return FWrites;
    }
    int Closes() const { return FCloses.load(); }

    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }

private:
    mutable std::mutex FMutex;
    std::vector<Step> FScript;
    std::size_t FNext = 0;
    std::string FQueue;
    bool FFailNextRead = false;
    bool FShortNextRead = false;
    bool FDrained = false;
    std::vector<std::string> FReads;
    std::vector<std::string> FWrites;
    std::atomic<std::size_t> FBytesRead{0};
    std::atomic<int> FCloses{0};
};
