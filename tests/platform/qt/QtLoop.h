#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

// Runs the real event loop, which serves the link's hand-offs, until `done`
// holds or `limit` passes. True when `done` held.
template <class Pred>
bool RunLoopUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void RunLoopFor(std::chrono::milliseconds span) {
    RunLoopUntil([] { return false; }, span);
}
