#pragma once

#include "Win32MessageRouting.h"

#include <chrono>
#include <thread>

// Plays the program's message loop, dialog keys included, until `done` holds
// or `limit` passes. True when `done` held.
template <class Pred>
bool PumpMessagesUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG message;
        bool any = false;
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            if (message.message != WM_QUIT) RouteWin32Message(message);
        }
        if (!any) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return true;
}

inline void PumpMessagesFor(std::chrono::milliseconds span) {
    PumpMessagesUntil([] { return false; }, span);
}
