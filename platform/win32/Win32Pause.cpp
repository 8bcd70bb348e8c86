#include "Win32Pause.h"

namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which older SDK headers lack.
constexpr DWORD HighResolutionFlag = 0x00000002;

}  // namespace

HANDLE Win32Pause::HighResolutionTimer() {
    return ::CreateWaitableTimerExW(nullptr, nullptr, HighResolutionFlag, TIMER_ALL_ACCESS);
}

Win32Pause::~Win32Pause() {
    if (FTimer) ::CloseHandle(FTimer);
}

void Win32Pause::operator()(unsigned milliseconds) {
    if (FTimer) {
        // Relative due time: negative, in units of 100 ns.
        LARGE_INTEGER due{};
        due.QuadPart = -10000LL * milliseconds;
        if (::SetWaitableTimer(FTimer, &due, 0, nullptr, nullptr, FALSE) &&
            ::WaitForSingleObject(FTimer, INFINITE) == WAIT_OBJECT_0)
            return;
    }
    // A pause that returned at once would turn the poll into a busy loop.
    ::Sleep(milliseconds);
}
