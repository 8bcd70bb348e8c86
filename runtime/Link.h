#pragma once

#include "Exception.h"
#include "LineSettings.h"
#include "SerialPort.h"

#include <functional>
#include <memory>
#include <string>

// One open port a runtime answers on: it hands over what the host sends, a
// delivery at a time, and writes what the runtime says at once. A port lost
// for good is closed and opened again by name about once a second until it
// opens or the link goes. Deliveries and port events reach the handlers on
// the runtime's thread; none comes after the link is gone.
class Link {
public:
    struct Handlers {
        std::function<void(const std::string& delivery)> deliver;
        // The port lost (false) or back after a reopen (true).
        std::function<void(bool connected)> connection;
    };

    virtual ~Link() = default;
    // Dropped while the port is lost.
    virtual void Write(const std::string& bytes) = 0;
};

// A port that can't be opened or configured, with the system's reason.
class ELinkOpen : public Exception {
public:
    ELinkOpen(std::string message, int systemError) : Exception(std::move(message)), FSystemError(systemError) {}
    int SystemError() const noexcept { return FSystemError; }

private:
    int FSystemError;
};

// Opens `name` on `system` and answers on it: `whole` hands over every read
// as it comes, otherwise lines cut at CR. Raises ELinkOpen when the port
// won't open, Exception when the link can't be started.
using LinkFactory = std::function<std::unique_ptr<Link>(SerialPort& system, const std::string& name, bool whole,
                                                        const LineSettings& line, Link::Handlers handlers)>;

// The window's link, its worker waiting on the port rather than polling, its
// deliveries handed to the main thread: for a runtime with no event loop
// (the command-line program's are LoopLinks).
LinkFactory ThreadLinks();
