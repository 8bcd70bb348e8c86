/*
 * Feeds one browser tab over a WebSocket from a byte-limited queue. Send and End record what is to
 * go out and call Write, which starts one operation at a time. OnWritten drops the finished
 * message and calls Write again, and once the queue is empty a pending end reason goes out as the
 * close frame. Each pending operation holds a shared_ptr to the session, so a shared_ptr must own
 * it before Accept.
 */
#include "LiveSession.h"

#include <boost/asio/buffer.hpp>

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

}  // namespace

LiveSession::LiveSession(beast::tcp_stream stream, const LiveLimits& limits)
    : FSocket(std::move(stream)), FQueueLimit(limits.queuedBytes) {
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = limits.handshake;
    timeout.idle_timeout = limits.idle;
    timeout.keep_alive_pings = true;
    FSocket.set_option(timeout);
    FSocket.read_message_max(limits.incomingBytes);
    FSocket.text(true);
}

void LiveSession::Accept(ControlRequest request) {
    // The request is read whole already: the handshake only answers it.
    FSocket.async_accept(request, [self = shared_from_this()](beast::error_code error) { self->OnAccepted(error); });
}

void LiveSession::OnAccepted(beast::error_code error) {
    if (error || !FOpen) return Close();
    FAccepted = true;
    Read();
    Write();
}

void LiveSession::Read() {
    FSocket.async_read(FIncoming, [self = shared_from_this()](beast::error_code error, std::size_t) {
        // Nothing a tab says changes the scale: it drives it through the JSON routes.
        self->FIncoming.clear();
        if (error) return self->Close();
        self->Read();
    });
}

bool LiveSession::Send(std::shared_ptr<const std::string> message) {
    // After End a message is dropped, yet the result stays true until the socket closes.
    if (!FOpen || !FEndReason.empty()) return FOpen;
    // With a limit of 100 and 60 queued, 40 more bytes fit and 41 close the session; the message
    // being written still counts.
    if (FQueuedBytes + message->size() > FQueueLimit) {
        // Too far behind: it costs itself the feed, never the scale its replies.
        Close();
        return false;
    }
    FQueuedBytes += message->size();
    FQueue.push_back(std::move(message));
    Write();
    return true;
}

void LiveSession::End(const std::string& reason) {
    if (!FOpen || !FEndReason.empty()) return;
    // An empty reason would read as no end asked for. A close frame has room for 123 bytes of
    // reason, so 120 fit.
    FEndReason = reason.empty() ? "ended" : reason.substr(0, 120);
    Write();
}

void LiveSession::Close() {
    if (!FOpen) return;
    FOpen = false;
    // A message being written stays until its write ends: the write reads it.
    FQueue.erase(FWriting && !FQueue.empty() ? FQueue.begin() + 1 : FQueue.begin(), FQueue.end());
    FQueuedBytes = 0;
    beast::error_code ignored;
    beast::get_lowest_layer(FSocket).socket().close(ignored);
}

void LiveSession::Write() {
    if (!FOpen || !FAccepted || FWriting) return;
    if (!FQueue.empty()) {
        FWriting = true;
        const auto& message = FQueue.front();
        FSocket.async_write(boost::asio::buffer(*message),
                            [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnWritten(error); });
        return;
    }
    if (FEndReason.empty()) return;
    // Stays set, since no message may follow the close frame.
    FWriting = true;
    FSocket.async_close(websocket::close_reason(websocket::close_code::try_again_later, FEndReason),
                        [self = shared_from_this()](beast::error_code) { self->Close(); });
}

void LiveSession::OnWritten(beast::error_code error) {
    FWriting = false;
    // Closed during the write: Close kept this message but already zeroed the byte count, so
    // nothing is subtracted.
    if (!FOpen) {
        FQueue.clear();
        return;
    }
    if (error) return Close();
    FQueuedBytes -= FQueue.front()->size();
    FQueue.pop_front();
    Write();
}
