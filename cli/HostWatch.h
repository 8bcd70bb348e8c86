#pragma once

#include "AsioContext.h"
#include "ScaleObserver.h"
#include "TcpPort.h"

#include <boost/asio/post.hpp>

#include <chrono>
#include <string>

// A TCP host that came or went, told to the panel's feed on the loop. The
// log has the line already, from the link's worker.
class HostWatch {
public:
    explicit HostWatch(boost::asio::io_context& context) : FContext(context) {}
    // Main thread.
    void Watch(ScaleObserver* observer) { FObserver = observer; }
    // Any thread.
    void Tell(TcpPort::HostEvent kind, const std::string& text) {
        const PortEvent event{kind == TcpPort::HostEvent::Connected ? PortEvent::Kind::HostConnected
                              : kind == TcpPort::HostEvent::Left    ? PortEvent::Kind::HostLeft
                                                                    : PortEvent::Kind::HostRefused,
                              text, std::chrono::steady_clock::now()};
        boost::asio::post(FContext, [this, event] {
            if (FObserver) FObserver->OnPort(event);
        });
    }

private:
    boost::asio::io_context& FContext;
    ScaleObserver* FObserver = nullptr;
};
