// Stop requests on POSIX: the usual termination signals.
#include "StopRequests.h"

#include <boost/asio/signal_set.hpp>
#include <csignal>

struct StopRequests::Impl {
    boost::asio::signal_set signals;
    std::function<void()> onStop;

    Impl(boost::asio::io_context& loop, std::function<void()> handler)
        : signals(loop, SIGINT, SIGTERM, SIGHUP), onStop(std::move(handler)) {}

    void Wait() {
        signals.async_wait([this](const boost::system::error_code& error, int) {
            if (error) return;  // cancelled
            onStop();
            Wait();
        });
    }
};

StopRequests::StopRequests(boost::asio::io_context& loop, std::function<void()> onStop)
    : FImpl(std::make_unique<Impl>(loop, std::move(onStop))) {
    // A reader that goes away (a closed pipe, a TCP host) is no reason to
    // end: the write fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    FImpl->Wait();
}

StopRequests::~StopRequests() {
    boost::system::error_code ignored;
    FImpl->signals.cancel(ignored);
}
