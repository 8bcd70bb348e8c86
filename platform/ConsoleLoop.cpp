#include "ConsoleLoop.h"

#include "Thread.h"

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

namespace {

std::atomic<boost::asio::io_context*> current{nullptr};

// Worker side of a hand-off: the loop runs it among its other handlers.
void WakeConsoleLoop() {
    if (boost::asio::io_context* context = current.load())
        boost::asio::post(*context, [] { CheckSynchronize(); });
}

}  // namespace

ConsoleLoop::ConsoleLoop() {
    current.store(&FContext);
    SetWakeMainThread(&WakeConsoleLoop);
}

ConsoleLoop::~ConsoleLoop() {
    SetWakeMainThread(nullptr);
    current.store(nullptr);
}

void ConsoleLoop::Run() {
    auto work = boost::asio::make_work_guard(FContext);
    FContext.run();
    // Hand-offs requested while it stopped are served by whoever waits next.
    CheckSynchronize();
}

void ConsoleLoop::Quit() { FContext.stop(); }
