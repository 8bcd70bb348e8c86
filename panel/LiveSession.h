#pragma once

#include "ControlRoutes.h"
#include "LiveClient.h"
#include "LiveLimits.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <deque>
#include <memory>
#include <string>

// One tab's WebSocket: the upgrade answered, then the feed's messages written
// in order, what the tab sends read and dropped. Messages queued before the
// handshake ends wait for it. Main thread only.
class LiveSession final : public LiveClient, public std::enable_shared_from_this<LiveSession> {
public:
    LiveSession(boost::beast::tcp_stream stream, const LiveLimits& limits);
    // Answers `request`, an upgrade that passed the server's checks.
    void Accept(ControlRequest request);

    bool Send(std::shared_ptr<const std::string> message) override;
    void End(const std::string& reason) override;
    void Close() override;
    bool Open() const override { return FOpen; }

private:
    void OnAccepted(boost::beast::error_code error);
    void Read();
    void Write();
    void OnWritten(boost::beast::error_code error);

    boost::beast::websocket::stream<boost::beast::tcp_stream> FSocket;
    std::size_t FQueueLimit;
    std::deque<std::shared_ptr<const std::string>> FQueue;
    std::size_t FQueuedBytes = 0;
    bool FOpen = true;
    bool FAccepted = false;
    bool FWriting = false;
    std::string FEndReason;  // sent once the queue is written, when set
    boost::beast::flat_buffer FIncoming;
};
