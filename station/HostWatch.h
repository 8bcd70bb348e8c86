#pragma once

#include "AsioContext.h"
#include "ScaleRuntime.h"
#include "TcpPort.h"

#include <boost/asio/post.hpp>

#include <chrono>
#include <memory>
#include <string>

// A TCP host that came, went or was turned away: the transport's worker
// tells it here, and the runtime's observers (the log, the panel's feed)
// hear of it on the loop, as of the port's other events.
class HostWatch {
public:
    explicit HostWatch(boost::asio::io_context& context) : FContext(context) {}
    // Main thread.
    void Watch(ScaleRuntime* runtime) { FRuntime = runtime; }
    // Any thread.
    void Tell(TcpPort::HostEvent kind, const std::string& text) {
        const PortEvent event{kind == TcpPort::HostEvent::Connected ? PortEvent::Kind::HostConnected
                              : kind == TcpPort::HostEvent::Left    ? PortEvent::Kind::HostLeft
                                                                    : PortEvent::Kind::HostRefused,
                              text, std::chrono::steady_clock::now()};
        boost::asio::post(FContext, [this, alive = std::weak_ptr<HostWatch*>(FAlive), event] {
            if (!alive.expired() && FRuntime) FRuntime->ReportPort(event);
        });
    }

private:
    boost::asio::io_context& FContext;
    ScaleRuntime* FRuntime = nullptr;
    // What a news posted before it went finds gone.
    std::shared_ptr<HostWatch*> FAlive = std::make_shared<HostWatch*>(this);
};
