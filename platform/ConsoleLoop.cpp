/*
 * Runs an Asio context until told to stop.
 */
#include "ConsoleLoop.h"

#include <boost/asio/executor_work_guard.hpp>

void ConsoleLoop::Run() {
    // Without the guard, run() would return once no work is pending.
    auto work = boost::asio::make_work_guard(FContext);
    FContext.run();
}

void ConsoleLoop::Quit() { FContext.stop(); }
