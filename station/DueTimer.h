#pragma once

#include "AsioContext.h"
#include "ScaleRuntime.h"

#include <boost/asio/steady_timer.hpp>

// Sends a running scale's unasked output (continuous frames, a stream, the end of
// a wait) on the main thread, at the moments the protocol names.
class DueTimer {
public:
    DueTimer(boost::asio::io_context& context, ScaleRuntime& runtime);
    ~DueTimer();
    DueTimer(const DueTimer&) = delete;
    DueTimer& operator=(const DueTimer&) = delete;

private:
    void Arm();
    void Fired();

    boost::asio::steady_timer FTimer;
    ScaleRuntime& FRuntime;
};
