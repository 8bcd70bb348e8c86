#include "ControlSession.h"

#include "ControlPages.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

constexpr std::string_view Continue = "HTTP/1.1 100 Continue\r\n\r\n";
// What lingering reads at most before it closes anyway.
constexpr std::size_t LingerBytes = 1024 * 1024;

}  // namespace

ControlSession::ControlSession(asio::ip::tcp::socket socket, std::shared_ptr<const ControlContext> context)
    : FStream(std::move(socket)), FContext(std::move(context)),
      FBuffer(FContext->limits.headerBytes + FContext->limits.bodyBytes + 1024) {}

void ControlSession::Start() {
    beast::error_code ignored;
    FStream.socket().set_option(asio::ip::tcp::no_delay(true), ignored);
    ReadHeader();
}

void ControlSession::Close() {
    beast::error_code ignored;
    FStream.socket().close(ignored);
}

void ControlSession::ReadHeader() {
    FParser.emplace();
    FParser->header_limit(static_cast<std::uint32_t>(FContext->limits.headerBytes));
    FParser->body_limit(FContext->limits.bodyBytes);
    // One deadline for the whole request, so a client can't hold it by trickling.
    FStream.expires_after(FContext->limits.request);
    FWaitingSince = std::chrono::steady_clock::now();
    http::async_read_header(FStream, FBuffer, *FParser,
                            [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnHeader(error); });
}

void ControlSession::OnHeader(beast::error_code error) {
    if (error) return OnRequest(error);
    const auto& header = FParser->get();
    // The parser frames only a final "chunked" and takes any other coding as
    // no body at all, so the body would be read as the next request.
    if (header.count(http::field::transfer_encoding) > 0 && !FParser->chunked())
        return Refuse(http::status::bad_request, "a Transfer-Encoding other than chunked");
    if (FParser->is_done()) return OnRequest({});
    if (beast::iequals(header[http::field::expect], "100-continue")) {
        // The client waits for this before it sends the body.
        asio::async_write(FStream, asio::buffer(Continue.data(), Continue.size()),
                          [self = shared_from_this()](beast::error_code written, std::size_t) {
                              if (written) return self->Close();
                              self->ReadBody();
                          });
        return;
    }
    ReadBody();
}

void ControlSession::ReadBody() {
    http::async_read(FStream, FBuffer, *FParser,
                     [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRequest(error); });
}

void ControlSession::OnRequest(beast::error_code error) {
    if (!error) {
        if (!FContext->control && !FContext->scales) return Close();
        if (beast::websocket::is_upgrade(FParser->get())) return Upgrade();
        if (FContext->scales)
            return Send(AnswerControlRequest(FParser->get(), FContext->control, *FContext->scales, FContext->hosts,
                                             FContext->pages));
        return Send(AnswerControlRequest(FParser->get(), *FContext->control, FContext->hosts, FContext->pages));
    }
    if (error == http::error::body_limit)
        return Refuse(http::status::payload_too_large,
                      "the body is larger than " + std::to_string(FContext->limits.bodyBytes) + " bytes");
    if (error == http::error::header_limit || error == http::error::buffer_overflow)
        return Refuse(http::status::request_header_fields_too_large,
                      "the header is larger than " + std::to_string(FContext->limits.headerBytes) + " bytes");
    // Bytes that aren't HTTP get an answer; a client that went, timed out or
    // a server that is closing leaves nobody to answer.
    const bool malformed = error.category() == http::make_error_code(http::error::bad_method).category() &&
                           error != http::error::end_of_stream && error != http::error::partial_message;
    if (malformed) return Refuse(http::status::bad_request, "malformed request: " + error.message());
    Close();
}

void ControlSession::Upgrade() {
    const ControlRequest& request = FParser->get();
    if (auto refused = RefusedSource(request, FContext->hosts)) {
        refused->keep_alive(false);
        return Send(std::move(*refused));
    }
    const std::string_view path = RequestPath(request);
    std::string_view feed;
    ControlPages* pages = FeedPages(path, FContext->pages, FContext->scales, feed);
    if (!pages) return Refuse(http::status::not_found, "no live feed at " + std::string(path));
    if (auto full = pages->Refuses(feed)) return Refuse(http::status::service_unavailable, *full);
    // The feed takes the connection over; this session ends here.
    FWaitingSince = Busy;
    FStream.expires_never();
    pages->Join(std::move(FStream), FParser->release());
}

void ControlSession::Refuse(http::status status, const std::string& message) {
    ControlResponse response = ControlError(status, message);
    response.keep_alive(false);
    Send(std::move(response));
}

void ControlSession::Send(ControlResponse response) {
    FResponse = std::move(response);
    FStream.expires_after(FContext->limits.write);
    FWaitingSince = Busy;
    http::async_write(FStream, FResponse,
                      [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnSent(error); });
}

void ControlSession::OnSent(beast::error_code error) {
    if (error) return Close();
    if (FResponse.keep_alive()) return ReadHeader();
    // Closing with unread input would reset the connection, and the client
    // could lose the answer it hasn't read yet: end sending, drain, then close.
    beast::error_code ignored;
    FStream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    FStream.expires_after(FContext->limits.linger);
    FWaitingSince = std::chrono::steady_clock::now();
    Linger();
}

void ControlSession::Linger() {
    FStream.async_read_some(asio::buffer(FDiscard), [self = shared_from_this()](beast::error_code error, std::size_t n) {
        self->FLingered += n;
        if (error || self->FLingered > LingerBytes) return self->Close();
        self->Linger();
    });
}
