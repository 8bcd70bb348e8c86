#pragma once

#include "Control.h"
#include "ControlLimits.h"

#include <boost/asio/io_context.hpp>

#include <memory>
#include <string>

class ControlListener;
struct ControlContext;
class ControlPages;
class ControlScales;

// The HTTP control interface: the JSON routes of ControlRoutes.cpp's table
// (ControlPaths lists them) and the pages it is given. Runs on the
// io_context's thread alone, as does the Control; no client waits for another.
class ControlServer {
public:
    // Listens on address:port (port 0 picks a free one); throws
    // std::system_error when it can't. `address` as ParseListenAddress takes it.
    // `pages`, when given, serves the GETs and upgrades no JSON route takes.
    ControlServer(boost::asio::io_context& io, const std::string& address, unsigned short port, Control& control,
                  const ControlLimits& limits = {}, ControlPages* pages = nullptr);
    // A run of named scales (see ControlScales.h); `control`, when given,
    // answers the routes at the top.
    ControlServer(boost::asio::io_context& io, const std::string& address, unsigned short port, Control* control,
                  ControlScales& scales, const ControlLimits& limits = {}, ControlPages* pages = nullptr);
    // Stops listening and drops every connection; the Control is not called again.
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // "127.0.0.1:41234", "[::1]:41234": the port as bound.
    std::string Address() const;

private:
    void Listen(boost::asio::io_context& io, const std::string& address, unsigned short port, ControlContext context);

    std::shared_ptr<ControlListener> FListener;
};
