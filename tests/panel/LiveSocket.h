#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <optional>
#include <string>

// A browser tab's end of /live over a real socket, every wait bounded.
class LiveSocket {
public:
    // "127.0.0.1:41234"; `headers` ("Name: value" each line) go with the upgrade.
    LiveSocket(const std::string& address, const std::string& target, const std::string& headers = "");

    // Whether the server took the upgrade; when not, its answer is in Refusal().
    bool Upgraded() const { return FUpgraded; }
    const boost::beast::http::response<boost::beast::http::string_body>& Refusal() const { return FRefusal; }

    // The next message, or nothing when the feed ends or `limit` passes.
    std::optional<std::string> Next(std::chrono::milliseconds limit = std::chrono::seconds(3));
    // Whether the server ends the feed within `limit`, dropping what it sends before.
    bool Ends(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The close frame's reason, once ended politely.
    std::string CloseReason() const { return std::string(FSocket.reason().reason.c_str()); }

private:
    struct Read {
        bool done = false;
        boost::beast::error_code error;
    };
    Read ReadOne(std::chrono::steady_clock::time_point until);

    boost::asio::io_context FIo;
    boost::beast::websocket::stream<boost::beast::tcp_stream> FSocket;
    boost::beast::flat_buffer FBuffer;
    boost::beast::http::response<boost::beast::http::string_body> FRefusal;
    bool FUpgraded = false;
};
