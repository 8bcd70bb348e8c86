#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <optional>
#include <string>

using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// One connection to the server, sending raw bytes so that any request, well
// formed or not, can be sent. Every wait is bounded.
class HttpClient {
public:
    // "127.0.0.1:41234"
    explicit HttpClient(const std::string& address);

    // False when the server doesn't take them all within `limit`.
    bool Send(const std::string& bytes, std::chrono::milliseconds limit = std::chrono::seconds(3));
    // The next whole response; nothing when the connection ends or `limit` passes first.
    std::optional<HttpResponse> Receive(std::chrono::milliseconds limit = std::chrono::seconds(3));
    // Whether the server ends the connection within `limit`, reading and
    // dropping whatever it sends before.
    bool Closes(std::chrono::milliseconds limit = std::chrono::seconds(3));
    void Reset();

private:
    // Runs the started operation until `done` holds or `limit` passes; then cancels it.
    bool RunUntil(const bool& done, std::chrono::milliseconds limit);

    boost::asio::io_context FIo;
    boost::asio::ip::tcp::socket FSocket;
    boost::beast::flat_buffer FBuffer;
};

// "GET /state" or "PUT /weight" with a body, and whatever `headers` adds
// ("Name: value\r\n" each). Unless `headers` gives its own: Host names
// `address`, a body is JSON and has its length.
std::string HttpRequest(const std::string& address, const std::string& methodAndPath, const std::string& body = "",
                        const std::string& headers = "");
