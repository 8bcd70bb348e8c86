#pragma once

#include "AsioContext.h"

#include <functional>
#include <memory>

// The user or the system asking the program to end: SIGINT, SIGTERM and
// SIGHUP on POSIX; Ctrl+C, Ctrl+Break and closing the console on Windows.
// Each request runs `onStop` on the loop's thread. One at a time.
class StopRequests {
public:
    StopRequests(boost::asio::io_context& loop, std::function<void()> onStop);
    // Call once the program has cleaned up: a system that waits for the end
    // (a console being closed) may then go on.
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> FImpl;
};
