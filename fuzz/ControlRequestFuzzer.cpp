// The control interface's answer to any bytes a client sends: read as HTTP
// with the server's own limits, answered when they make a whole request.
// Every answer must be JSON, and nothing refused before the Control may
// reach it.
#include "ControlLimits.h"
#include "ControlRoutes.h"
#include "FakeControl.h"
#include "FuzzCheck.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace http = boost::beast::http;
    const ControlLimits limits;
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(limits.headerBytes));
    parser.body_limit(limits.bodyBytes);
    parser.eager(true);
    boost::beast::error_code error;
    parser.put(boost::asio::buffer(data, size), error);
    if (!error && !parser.is_done()) parser.put_eof(error);
    if (error || !parser.is_done()) return 0;

    FakeControl control;
    const AllowedHosts hosts(boost::asio::ip::make_address("127.0.0.1"), 8080);
    const ControlResponse response = AnswerControlRequest(parser.get(), control, hosts);
    const auto body = nlohmann::json::parse(response.body(), nullptr, false);
    Check(body.is_object(), "the answer is a JSON object");
    const unsigned status = response.result_int();
    if (status != 200) Check(body.contains("error") && body["error"].is_string(), "a refusal says why");
    if (status == 403 || status == 404 || status == 405 || status == 415)
        Check(control.calls.empty(), "a request refused for what it is never reaches the Control");
    Check(control.grams >= 0 && control.grams <= 15000, "the weight stays in range");
    return 0;
}
