/*
 * Plays the client end of a WebSocket by running a private io_context on the calling thread, so
 * handlers run only while one of these methods runs it. The constructor connects and asks for the
 * upgrade, keeping the server's answer if it declines. Next and Ends both read through ReadOne,
 * which leaves the message in the shared buffer.
 */
#include "LiveSocket.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include <sstream>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

}  // namespace

LiveSocket::LiveSocket(const std::string& address, const std::string& target, const std::string& headers)
    : FSocket(FIo) {
    const auto colon = address.rfind(':');
    const asio::ip::tcp::endpoint at(asio::ip::make_address(address.substr(0, colon)),
                                     static_cast<unsigned short>(std::stoi(address.substr(colon + 1))));
    beast::get_lowest_layer(FSocket).expires_after(std::chrono::seconds(3));
    beast::get_lowest_layer(FSocket).connect(at);
    FSocket.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
        std::istringstream lines(headers);
        for (std::string line; std::getline(lines, line);) {
            const auto split = line.find(':');
            if (split == std::string::npos) continue;
            // The value starts at the first character after the colon that isn't a space.
            request.set(line.substr(0, split), line.substr(line.find_first_not_of(' ', split + 1)));
        }
    }));
    // A Host header given in `headers` replaces the one named here.
    bool done = false;
    beast::error_code error;
    FSocket.async_handshake(FRefusal, address, target, [&](beast::error_code e) {
        error = e;
        done = true;
    });
    FIo.run_for(std::chrono::seconds(3));
    // A context that ran out of work stays stopped, and the next run would return at once without
    // this.
    FIo.restart();
    FUpgraded = done && !error;
    // The handshake's three seconds would otherwise go on counting against later reads.
    beast::get_lowest_layer(FSocket).expires_never();
}

// One message read, or the deadline passed; whether the read ended, and how.
LiveSocket::Read LiveSocket::ReadOne(std::chrono::steady_clock::time_point until) {
    Read read;
    // A read appends to the buffer, so an earlier message would still stand before the new one.
    FBuffer.clear();
    FSocket.async_read(FBuffer, [&](beast::error_code e, std::size_t) {
        read.error = e;
        read.done = true;
    });
    FIo.run_until(until);
    // The handler writes to the local `read`, so a cancelled read must run its handler before this
    // returns.
    if (!read.done) {
        beast::get_lowest_layer(FSocket).cancel();
        FIo.run();
    }
    FIo.restart();
    return read;
}

std::optional<std::string> LiveSocket::Next(std::chrono::milliseconds limit) {
    if (!FUpgraded) return std::nullopt;
    const Read read = ReadOne(std::chrono::steady_clock::now() + limit);
    if (!read.done || read.error) return std::nullopt;
    return beast::buffers_to_string(FBuffer.data());
}

bool LiveSocket::Ends(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        const Read read = ReadOne(until);
        if (read.done && read.error) return true;
    }
    return false;
}
