#pragma once

#include "AllowedHosts.h"
#include "Control.h"
#include "ControlLimits.h"
#include "ControlRoutes.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

class ControlPages;
class ControlScales;

// What the connections of one server share. The server clears `control`,
// `scales` and `pages` as it goes, since handlers already queued may still
// run after it.
struct ControlContext {
    Control* control;
    AllowedHosts hosts;
    ControlLimits limits;
    ControlPages* pages = nullptr;
    // A run of named scales: /scales and /scales/NAME/...; `control` then
    // stands for its only scale, or is null when it has several.
    ControlScales* scales = nullptr;
};

// One client's connection: requests read one after another (kept alive when
// the client asks), each within its deadline, each answered in turn.
class ControlSession : public std::enable_shared_from_this<ControlSession> {
public:
    ControlSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<const ControlContext> context);
    void Start();
    // Drops the connection at once; pending operations end as aborted.
    void Close();

    static constexpr std::chrono::steady_clock::time_point Busy = std::chrono::steady_clock::time_point::max();
    // Since when it waits for the client (a request, or the end of one it
    // refused), or Busy while it answers.
    std::chrono::steady_clock::time_point WaitingSince() const { return FWaitingSince; }

private:
    void ReadHeader();
    void OnHeader(boost::beast::error_code error);
    void ReadBody();
    void OnRequest(boost::beast::error_code error);
    // Hands a WebSocket upgrade that passed the checks to the pages' feed.
    void Upgrade();
    // Answers a request that couldn't be read whole, then closes.
    void Refuse(boost::beast::http::status status, const std::string& message);
    void Send(ControlResponse response);
    void OnSent(boost::beast::error_code error);
    void Linger();

    boost::beast::tcp_stream FStream;
    std::shared_ptr<const ControlContext> FContext;
    boost::beast::flat_buffer FBuffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> FParser;
    ControlResponse FResponse;  // lives until written
    std::array<char, 4096> FDiscard{};
    std::size_t FLingered = 0;
    std::chrono::steady_clock::time_point FWaitingSince = std::chrono::steady_clock::now();
};
