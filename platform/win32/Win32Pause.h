#pragma once

#include "WindowsApi.h"

// Pauses the calling thread for whole milliseconds at the millisecond, where
// Sleep waits for the system's timer tick (15.6 ms by default): a waitable
// timer of high resolution, without speeding up the whole system's timer as
// timeBeginPeriod would. Where the system refuses such a timer (before
// Windows 10 1803), or it fails to arm, the pause is Sleep's.
class Win32Pause {
public:
    // Makes the timer; null when the system refuses.
    using TimerMaker = HANDLE (*)();
    static HANDLE HighResolutionTimer();

    explicit Win32Pause(TimerMaker make = HighResolutionTimer) : FTimer(make()) {}
    ~Win32Pause();
    Win32Pause(const Win32Pause&) = delete;
    Win32Pause& operator=(const Win32Pause&) = delete;

    void operator()(unsigned milliseconds);
    bool HighResolution() const { return FTimer != nullptr; }

private:
    HANDLE FTimer;
};
