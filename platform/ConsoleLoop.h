#pragma once

#include "AsioContext.h"

// The main loop of a program without a window: an Asio context on the main
// thread. It serves no workers' hand-offs: what such a program waits on (its
// ports, sockets, standard input, timers) is the loop's own.
class ConsoleLoop {
public:
    ConsoleLoop() = default;
    ConsoleLoop(const ConsoleLoop&) = delete;
    ConsoleLoop& operator=(const ConsoleLoop&) = delete;

    boost::asio::io_context& Context() { return FContext; }
    // Runs handlers until Quit.
    void Run();
    // Any thread.
    void Quit();

private:
    boost::asio::io_context FContext;
};
