#pragma once

#include <cstdint>

// A worker's stop, as something its waits can wait on beside the port: an
// eventfd on Linux, a manual-reset event on Windows. Set from any thread;
// from then on every wait on it returns at once, until it is reset (a stop
// never is; a port's own wake-up is, by the worker it woke).
class StopEvent {
public:
    // Raises EThread when the system has none to give.
    StopEvent();
    ~StopEvent();
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;

    void Set() noexcept;
    void Reset() noexcept;
    // Waits until it is set or `milliseconds` have passed; true once set.
    bool WaitFor(unsigned milliseconds) const noexcept;
    // The descriptor (or HANDLE) that a wait on several things includes.
    std::intptr_t Handle() const noexcept { return FHandle; }

    // A wait with no time limit.
    static constexpr unsigned NoLimit = ~0u;

private:
    std::intptr_t FHandle;
};
