#pragma once

#include <boost/asio/ip/address.hpp>

#include <string>
#include <string_view>

// The names by which a request may reach the control interface. A web page
// the user visits can send requests to it only under a name of its own that
// it made resolve to this address (DNS rebinding), or from its own origin;
// both are refused here. Accepted: "localhost" when listening on loopback or
// on every address, and the address it listens on as an IP literal (any IP
// literal when listening on every address), each with the bound port. An
// Origin is taken only when it is the request's own: the Host it was sent to.
class AllowedHosts {
public:
    AllowedHosts(const boost::asio::ip::address& bound, unsigned short port);

    // A Host header: "127.0.0.1:41234", "localhost:41234", "[::1]:41234".
    bool AcceptsHost(std::string_view host) const;
    // An Origin header: "http://" and the accepted `host` the request names,
    // however either is written. "null" is refused.
    bool AcceptsOrigin(std::string_view origin, std::string_view host) const;

private:
    boost::asio::ip::address FBound;
    unsigned short FPort;
};
