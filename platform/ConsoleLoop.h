#pragma once

#include "AsioContext.h"

// The main loop of a program without a window: an Asio context on the main
// thread that also serves the link's hand-offs, so that workers reach the
// main thread as they do under the window's loop. One at a time.
class ConsoleLoop {
public:
    ConsoleLoop();
    ~ConsoleLoop();
    ConsoleLoop(const ConsoleLoop&) = delete;
    ConsoleLoop& operator=(const ConsoleLoop&) = delete;

    boost::asio::io_context& Context() { return FContext; }
    // Runs handlers and hand-offs until Quit.
    void Run();
    // Any thread.
    void Quit();

private:
    boost::asio::io_context FContext;
};
