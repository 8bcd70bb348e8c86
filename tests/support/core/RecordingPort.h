/*
 * A pass-through wrapper: each override forwards to the wrapped SerialPort and hands its result
 * back unchanged, while counters and an event log note what went by. The counters are atomics and
 * the log has its own mutex, so a test can look on while a worker thread is still making calls.
 */
#pragma once

#include "SerialPort.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// Passes every call to the system's ports (or another port) and counts what
// the link asked for, so tests can see reads, pauses, waits and the handle
// the link holds.
class RecordingPort : public SerialPort {
public:
    explicit RecordingPort(SerialPort& system = SystemSerialPort()) : FSystem(system) {}

    THandle Open(const std::string& name, int& error) override {
        const THandle h = FSystem.Open(name, error);
        // A refused open isn't counted, so opens still equals closes when nothing was opened and
        // nothing needs closing.
        if (h != INVALID_HANDLE_VALUE) ++opens;
        lastHandle = h;
        lastError = h == INVALID_HANDLE_VALUE ? error : 0;
        return h;
    }
    bool Configure(THandle port, const LineSettings& line, int& error) override {
        return FSystem.Configure(port, line, error);
    }
    bool BytesWaiting(THandle port, std::size_t& count) override {
        ++polls;
        return FSystem.BytesWaiting(port, count);
    }
    bool Read(THandle port, char* buffer, std::size_t count, std::size_t& done) override {
        const bool ok = FSystem.Read(port, buffer, count, done);
        std::lock_guard lock(FMutex);
        FEvents.push_back("read " + std::to_string(ok ? done : 0));
        // Raised after the entry is logged, so a test that sees the count grow will find the read
        // in Events(). A failed read is logged as "read 0", just like one that found nothing.
        ++reads;
        return ok;
    }
    bool Lost(THandle port) override {
        const bool lost = FSystem.Lost(port);
        if (lost) ++losses;
        return lost;
    }
    void Write(THandle port, const std::string& bytes) override { FSystem.Write(port, bytes); }
    void Close(THandle port) override {
        ++closes;
        FSystem.Close(port);
    }
    void Pause(unsigned milliseconds) override {
        {
            // The lock ends with this block, before the pause itself; otherwise Events() would be
            // held up for the whole pause.
            std::lock_guard lock(FMutex);
            FEvents.push_back("pause");
        }
        ++pauses;
        FSystem.Pause(milliseconds);
    }

    WaitEnd Wait(THandle port, const StopEvent& stop, unsigned milliseconds) override {
        // Counted before forwarding, so a wait that is still blocking already shows.
        ++waits;
        return FSystem.Wait(port, stop, milliseconds);
    }
    bool Watched(THandle port, std::vector<THandle>& descriptors) override {
        return FSystem.Watched(port, descriptors);
    }
    void OnWatchedChanging(std::function<void()> handler) override { FSystem.OnWatchedChanging(std::move(handler)); }

    // Reads and pauses in the order the worker made them.
    std::vector<std::string> Events() const {
        std::lock_guard lock(FMutex);
        return FEvents;
    }

    std::atomic<int> opens{0}, closes{0}, polls{0}, reads{0}, pauses{0}, losses{0}, waits{0};
    std::atomic<int> lastError{0};
    std::atomic<THandle> lastHandle{INVALID_HANDLE_VALUE};

private:
    // Held by reference: the wrapped port must outlive this object.
    SerialPort& FSystem;
    mutable std::mutex FMutex;
    std::vector<std::string> FEvents;
};
