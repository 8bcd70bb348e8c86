/*
 * Runs asynchronous Asio operations as blocking calls: connecting, sending and receiving each
 * start one operation whose handler writes to local variables, then RunUntil drives the io_context
 * on the caller's own thread until the handler has run or the limit passes. Those locals are why
 * RunUntil also waits for a cancelled operation's handler. FBuffer lives as long as the
 * connection, so bytes read past one response are kept for the next Receive.
 */
#include "HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>

#include <stdexcept>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

// The last colon splits off the port, so "[::1]:80" gives "[::1]" and, without brackets, "::1".
// The host must be a literal IP address: make_address throws on a name.
HttpClient::HttpClient(const std::string& address) : FSocket(FIo) {
    const auto colon = address.rfind(':');
    std::string host = address.substr(0, colon);
    if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    const tcp::endpoint endpoint(asio::ip::make_address(host),
                                 static_cast<unsigned short>(std::stoi(address.substr(colon + 1))));
    bool done = false;
    boost::system::error_code error;
    FSocket.async_connect(endpoint, [&](boost::system::error_code e) { error = e, done = true; });
    if (!RunUntil(done, std::chrono::seconds(3)) || error)
        throw std::runtime_error("can't connect to " + address + ": " + error.message());
}

bool HttpClient::RunUntil(const bool& done, std::chrono::milliseconds limit) {
    // A context that ran out of work stays stopped, and run_for would return at once without this.
    FIo.restart();
    FIo.run_for(limit);
    if (done) return true;
    boost::system::error_code ignored;
    FSocket.cancel(ignored);
    // Cancelling only queues the handler. Running the context again lets it finish while the
    // caller's flag, error and buffer still exist.
    FIo.restart();
    FIo.run();
    return false;
}

bool HttpClient::Send(const std::string& bytes, std::chrono::milliseconds limit) {
    bool done = false;
    boost::system::error_code error;
    asio::async_write(FSocket, asio::buffer(bytes), [&](boost::system::error_code e, std::size_t) {
        error = e, done = true;
    });
    return RunUntil(done, limit) && !error;
}

std::optional<HttpResponse> HttpClient::Receive(std::chrono::milliseconds limit) {
    http::response_parser<http::string_body> parser;
    parser.body_limit(1024 * 1024);
    bool done = false;
    boost::system::error_code error;
    http::async_read(FSocket, FBuffer, parser, [&](boost::system::error_code e, std::size_t) {
        error = e, done = true;
    });
    if (!RunUntil(done, limit) || error) return std::nullopt;
    return parser.release();
}

bool HttpClient::Closes(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char dropped[4096];
    for (;;) {
        bool done = false;
        boost::system::error_code error;
        FSocket.async_read_some(asio::buffer(dropped), [&](boost::system::error_code e, std::size_t) {
            error = e, done = true;
        });
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !RunUntil(done, left)) return false;
        if (error) return true;  // the end, or a reset: either way it is gone
    }
}

void HttpClient::Reset() {
    boost::system::error_code ignored;
    // Lingering for zero seconds makes the close below drop unsent data and send a reset instead
    // of an orderly end, so it must be set first.
    FSocket.set_option(asio::socket_base::linger(true, 0), ignored);
    FSocket.close(ignored);
}

std::string HttpRequest(const std::string& address, const std::string& methodAndPath, const std::string& body,
                        const std::string& headers) {
    std::string request = methodAndPath + " HTTP/1.1\r\n";
    // The search is case-sensitive: "host:" in `headers` doesn't count as Host.
    if (headers.find("Host:") == std::string::npos) request += "Host: " + address + "\r\n";
    request += headers;
    if (!body.empty() && headers.find("Content-Type:") == std::string::npos)
        request += "Content-Type: application/json\r\n";
    if (!body.empty() && headers.find("Transfer-Encoding:") == std::string::npos)
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return request + "\r\n" + body;
}
