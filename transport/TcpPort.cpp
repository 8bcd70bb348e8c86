#include "TcpPort.h"

#include "ListenAddress.h"
#include "ListeningPort.h"
#include "SocketErrorText.h"
#include "SocketWait.h"

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// The one handle the link is given: the port has a single connection at a time.
constexpr THandle Connection = 1;

std::string Text(const tcp::endpoint& endpoint) { return EndpointText(endpoint.address(), endpoint.port()); }

}  // namespace

struct TcpPort::Impl {
    asio::io_context context;  // owns the sockets; never run: every call is synchronous
    tcp::acceptor acceptor{context};
    EventHandler onEvent;
    std::function<void()> onHostLeft;
    std::function<void()> onWatchedChanging;
    bool leftUnhandled = false;  // writes wait for HostLeftHandled
    // The worker polls and reads, the main thread writes; Asio sockets take
    // one caller at a time.
    std::mutex mutex;
    std::optional<tcp::socket> host;
    std::string hostName;
    // The rest of a reply the host's side took only part of: it goes out
    // before anything else, so that the host never gets half a reply
    // spliced onto the next.
    std::string unsent;
    tcp::endpoint bound;
    // A worker blocked on the listener holds it (and its address) even once
    // closed, and a socket closed under a wait on Windows never wakes it: the
    // wait is woken, and the worker closes the listener when it comes out.
    StopEvent wake;
    bool waiting = false;
    bool unplugged = false;

    void WatchedChanging() {
        if (onWatchedChanging) onWatchedChanging();
    }

    void CloseListenerIfUnplugged() {
        boost::system::error_code ignored;
        if (!unplugged || !acceptor.is_open()) return;
        WatchedChanging();
        acceptor.close(ignored);
    }

    void Say(HostEvent kind, const std::string& event) {
        if (onEvent) onEvent(kind, event);
    }

    void Drop(const std::string& why) {
        WatchedChanging();
        boost::system::error_code ignored;
        host->shutdown(tcp::socket::shutdown_both, ignored);
        host->close(ignored);
        host.reset();
        unsent.clear();
        Say(HostEvent::Left, "tcp: host " + hostName + " " + why);
        if (onHostLeft) {
            leftUnhandled = true;
            onHostLeft();
        }
    }

    // Sends what it can of a reply begun before; true when none is left.
    bool SendUnsent() {
        if (unsent.empty()) return true;
        boost::system::error_code error;
        const std::size_t n = host->write_some(asio::buffer(unsent), error);
        unsent.erase(0, error ? 0 : n);
        return unsent.empty();
    }

    // Bytes the host has sent; false when it has left, which drops it.
    bool Waiting(std::size_t& count) {
        boost::system::error_code error;
        count = host->available(error);
        if (!error && count == 0) {
            // Nothing waiting may also mean the host has left: a peek tells.
            char byte;
            const std::size_t peeked = host->receive(asio::buffer(&byte, 1), tcp::socket::message_peek, error);
            if (error == asio::error::would_block) return true;
            if (!error && peeked == 0) error = asio::error::eof;
            if (!error) count = host->available(error);
        }
        if (error) {
            Drop(error == asio::error::eof ? "disconnected" : "lost: " + SocketErrorText(error));
            return false;
        }
        return true;
    }

    void Listen(const tcp::endpoint& endpoint) {
        WatchedChanging();
        try {
            acceptor.open(endpoint.protocol());
            if (const auto refused = ReserveListeningPort(acceptor)) throw boost::system::system_error(refused);
            acceptor.bind(endpoint);
            acceptor.listen();
            acceptor.non_blocking(true);
            bound = acceptor.local_endpoint();
        } catch (const boost::system::system_error& e) {
            boost::system::error_code ignored;
            acceptor.close(ignored);
            throw ETcpPort("can't listen on " + Text(endpoint) + ": " + SocketErrorText(e.code()));
        }
    }

    // Takes every connection that waits: the first becomes the host if there
    // is none, the others are closed at once.
    void AcceptWaiting() {
        if (unplugged || !acceptor.is_open()) return;
        for (;;) {
            boost::system::error_code error;
            tcp::socket incoming = acceptor.accept(error);
            if (error) return;  // none waiting, or one that gave up already
            tcp::endpoint peer = incoming.remote_endpoint(error);
            const std::string name = error ? std::string("?") : Text(peer);
            // A host that has just left must not turn away the one that follows it.
            std::size_t ignored;
            if (host) Waiting(ignored);
            if (host) {
                incoming.close(error);
                Say(HostEvent::Refused, "tcp: closed a connection from " + name + ": a host is already served");
                continue;
            }
            incoming.non_blocking(true, error);
            incoming.set_option(tcp::no_delay(true), error);
            WatchedChanging();
            host.emplace(std::move(incoming));
            hostName = name;
            Say(HostEvent::Connected, "tcp: host " + hostName + " connected");
        }
    }
};

TcpPort::TcpPort(const std::string& address, unsigned short port, EventHandler onEvent)
    : FImpl(std::make_unique<Impl>()) {
    FImpl->onEvent = std::move(onEvent);
    asio::ip::address ip;
    if (!ParseListenAddress(address, ip)) throw ETcpPort(address + " is no IP address");
    FImpl->Listen(tcp::endpoint(ip, port));
}

TcpPort::~TcpPort() = default;

void TcpPort::OnHostLeft(std::function<void()> handler) {
    std::lock_guard lock(FImpl->mutex);
    FImpl->onHostLeft = std::move(handler);
}

void TcpPort::HostLeftHandled() {
    std::lock_guard lock(FImpl->mutex);
    FImpl->leftUnhandled = false;
}

// Kept while unplugged: the address comes back the same.
std::string TcpPort::Address() const { return Text(FImpl->bound); }

void TcpPort::Unplug() {
    std::lock_guard lock(FImpl->mutex);
    FImpl->unplugged = true;
    if (FImpl->host) FImpl->Drop("disconnected: unplugged");
    if (FImpl->waiting)
        FImpl->wake.Set();
    else
        FImpl->CloseListenerIfUnplugged();
}

void TcpPort::Plug() {
    std::lock_guard lock(FImpl->mutex);
    FImpl->unplugged = false;
    // Still open when the worker hasn't come out of its wait yet.
    if (!FImpl->acceptor.is_open()) FImpl->Listen(FImpl->bound);
    FImpl->wake.Set();
}

THandle TcpPort::Open(const std::string&, int&) { return Connection; }

bool TcpPort::Configure(THandle, const LineSettings&, int&) {
    // A socket has no line to frame.
    return true;
}

bool TcpPort::BytesWaiting(THandle, std::size_t& count) {
    std::lock_guard lock(FImpl->mutex);
    FImpl->AcceptWaiting();
    count = 0;
    if (FImpl->host) FImpl->SendUnsent();
    if (FImpl->host && !FImpl->Waiting(count)) count = 0;
    return true;
}

bool TcpPort::Read(THandle, char* buffer, std::size_t count, std::size_t& done) {
    std::lock_guard lock(FImpl->mutex);
    done = 0;
    if (!FImpl->host) return false;
    boost::system::error_code error;
    done = FImpl->host->read_some(asio::buffer(buffer, count), error);
    if (error) {
        if (error != asio::error::would_block) FImpl->Drop("lost: " + SocketErrorText(error));
        done = 0;
        return false;
    }
    return done > 0;
}

bool TcpPort::Lost(THandle) {
    // A host that leaves frees the place; the listener itself stays.
    return false;
}

void TcpPort::Write(THandle, const std::string& bytes) {
    std::lock_guard lock(FImpl->mutex);
    // Non-blocking, as on a serial port: a reply the host's side can't take
    // now is dropped whole; one it takes in part is finished later.
    if (!FImpl->host || FImpl->leftUnhandled || !FImpl->SendUnsent()) return;
    boost::system::error_code error;
    const std::size_t n = FImpl->host->write_some(asio::buffer(bytes), error);
    if (!error && n < bytes.size()) FImpl->unsent.assign(bytes, n);
}

void TcpPort::Close(THandle) {
    std::lock_guard lock(FImpl->mutex);
    if (FImpl->host) FImpl->Drop("disconnected: the scale stopped");
}

void TcpPort::Pause(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

SerialPort::WaitEnd TcpPort::Wait(THandle, const StopEvent& stop, unsigned milliseconds) {
    std::intptr_t listener = -1, host = -1;
    {
        std::lock_guard lock(FImpl->mutex);
        FImpl->wake.Reset();
        FImpl->CloseListenerIfUnplugged();
        if (FImpl->acceptor.is_open()) listener = static_cast<std::intptr_t>(FImpl->acceptor.native_handle());
        if (FImpl->host) host = static_cast<std::intptr_t>(FImpl->host->native_handle());
        FImpl->waiting = true;
    }
    // A host whose connection failed is dropped by the poll that follows.
    const WaitEnd end = WaitForSockets({listener, host}, stop, FImpl->wake, milliseconds);
    {
        std::lock_guard lock(FImpl->mutex);
        FImpl->waiting = false;
        FImpl->CloseListenerIfUnplugged();
    }
    return end == WaitEnd::Failed ? WaitEnd::Readable : end;
}

bool TcpPort::Watched(THandle, std::vector<THandle>& descriptors) {
    std::lock_guard lock(FImpl->mutex);
    descriptors.clear();
    if (FImpl->acceptor.is_open() && !FImpl->unplugged)
        descriptors.push_back(static_cast<THandle>(FImpl->acceptor.native_handle()));
    if (FImpl->host) descriptors.push_back(static_cast<THandle>(FImpl->host->native_handle()));
    return true;
}

void TcpPort::OnWatchedChanging(std::function<void()> handler) {
    std::lock_guard lock(FImpl->mutex);
    FImpl->onWatchedChanging = std::move(handler);
}
