#pragma once

#include "Control.h"

#include "AsioContext.h"

#include <memory>
#include <string>

// The HTTP control interface while it serves.
class ControlInterface {
public:
    virtual ~ControlInterface() = default;
    // "127.0.0.1:41234", the port as bound.
    virtual std::string Address() const = 0;
};

class ControlPages;
class ControlScales;

// Serves `control` on address:port from the loop (port 0 picks a free one),
// and `pages` beside it when given; raises std::system_error when it can't listen.
std::unique_ptr<ControlInterface> StartControlInterface(boost::asio::io_context& loop, const std::string& address,
                                                        unsigned short port, Control& control,
                                                        ControlPages* pages = nullptr);
// The same for a run of named scales (see ControlScales.h).
std::unique_ptr<ControlInterface> StartControlInterface(boost::asio::io_context& loop, const std::string& address,
                                                        unsigned short port, Control* control, ControlScales& scales,
                                                        ControlPages* pages);
