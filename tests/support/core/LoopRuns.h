#pragma once

#include "AsioContext.h"

#include <chrono>
#include <functional>

// Runs `loop` on this thread until `done` holds or `limit` passes; whether it held.
inline bool RunUntil(boost::asio::io_context& loop, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        loop.restart();
        loop.run_for(std::chrono::milliseconds(5));
    }
    return done();
}

inline void RunFor(boost::asio::io_context& loop, std::chrono::milliseconds span) {
    RunUntil(loop, [] { return false; }, span);
}
