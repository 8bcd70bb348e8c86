/*
 * Takes in TCP connections for the control interface and runs a ControlSession on each. Both
 * constructors go through Listen, which binds the address, fills in the one ControlContext that
 * the sessions share and sets a ControlListener accepting. From there one accept leads to the next
 * on the io_context's thread, so the session list needs no lock. The listener holds sessions
 * weakly; their own pending handlers keep them alive. Destroying the server closes the listener
 * and, through it, the sessions.
 */
#include "ControlServer.h"

#include "ControlSession.h"
#include "ListenAddress.h"
#include "ListeningPort.h"
#include "SocketErrorText.h"

#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <system_error>
#include <vector>

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

std::string Format(const tcp::endpoint& endpoint) { return EndpointText(endpoint.address(), endpoint.port()); }

// A std::system_error that says what happened in the socket's words.
class ListenError : public std::system_error {
public:
    ListenError(const boost::system::error_code& error, const std::string& what)
        : std::system_error(std::error_code(error)), FText(what + ": " + SocketErrorText(error)) {}
    // Answers with the text built in the constructor instead of the one std::system_error
    // composes; the error code stays available through code().
    const char* what() const noexcept override { return FText.c_str(); }

private:
    std::string FText;
};

[[noreturn]] void Fail(const boost::system::error_code& error, const std::string& what) { throw ListenError(error, what); }

}  // namespace

// Accepts connections and starts a session for each. Shared with its pending
// handlers, which may run after the server is gone.
class ControlListener : public std::enable_shared_from_this<ControlListener> {
public:
    ControlListener(asio::io_context& io, tcp::acceptor acceptor, std::shared_ptr<ControlContext> context)
        : FAcceptor(std::move(acceptor)), FRetry(io), FContext(std::move(context)),
          FBound(FAcceptor.local_endpoint()) {}

    // Keeps one accept pending. It needs a shared_ptr to this object to exist already, so Listen
    // calls it after make_shared and the constructor can't.
    void Accept() {
        FAcceptor.async_accept([self = shared_from_this()](boost::system::error_code error, tcp::socket socket) {
            self->OnAccept(error, std::move(socket));
        });
    }

    void Close() {
        // Cleared before anything is closed, and in the context the sessions share: a request that
        // completes later finds neither control nor scales, and its session closes instead of
        // answering.
        FContext->control = nullptr;
        FContext->pages = nullptr;
        FContext->scales = nullptr;
        boost::system::error_code ignored;
        FAcceptor.close(ignored);
        FRetry.cancel();
        for (const auto& weak : FSessions)
            if (const auto session = weak.lock()) session->Close();
        FSessions.clear();
    }

    const tcp::endpoint& Bound() const { return FBound; }

private:
    void OnAccept(const boost::system::error_code& error, tcp::socket socket) {
        // Close aborts the pending accept, which still arrives here; without this test the abort
        // would be taken for a passing error and start the retry timer.
        if (!FAcceptor.is_open()) return;
        if (error) {
            // Out of descriptors and the like: try again soon rather than spin.
            FRetry.expires_after(std::chrono::milliseconds(100));
            FRetry.async_wait([self = shared_from_this()](boost::system::error_code waited) {
                if (!waited) self->Accept();
            });
            return;
        }
        // Sessions that ended by themselves leave expired entries behind; they must go before the
        // count is compared with the limit.
        FSessions.erase(std::remove_if(FSessions.begin(), FSessions.end(), [](const auto& w) { return w.expired(); }),
                        FSessions.end());
        if (FSessions.size() >= FContext->limits.connections) MakeRoom();
        // Still full when every session is busy answering: the new socket is then closed as it
        // goes out of scope, and accepting goes on.
        if (FSessions.size() < FContext->limits.connections) {
            auto session = std::make_shared<ControlSession>(std::move(socket), FContext);
            FSessions.push_back(session);
            session->Start();
        }
        Accept();
    }

    // Drops the connection that has waited longest for its client, so that
    // slow or idle clients can't keep a new one out; none while all answer.
    void MakeRoom() {
        auto oldest = FSessions.end();
        // Busy is the latest time there is, so an answering session never compares as earlier.
        // With sessions waiting since second 5, Busy and second 2, the third is dropped.
        auto since = ControlSession::Busy;
        for (auto it = FSessions.begin(); it != FSessions.end(); ++it) {
            const auto session = it->lock();
            if (session && session->WaitingSince() < since) since = session->WaitingSince(), oldest = it;
        }
        if (oldest == FSessions.end()) return;
        oldest->lock()->Close();
        FSessions.erase(oldest);
    }

    tcp::acceptor FAcceptor;
    asio::steady_timer FRetry;
    std::shared_ptr<ControlContext> FContext;
    std::vector<std::weak_ptr<ControlSession>> FSessions;
    // Declared after FAcceptor because it is initialized from it; a copy, so it can be read once
    // the acceptor is closed.
    const tcp::endpoint FBound;
};

ControlServer::ControlServer(asio::io_context& io, const std::string& address, unsigned short port, Control& control,
                             const ControlLimits& limits, ControlPages* pages) {
    // The hosts are a placeholder: Listen replaces them once the port is known.
    Listen(io, address, port, ControlContext{&control, AllowedHosts(asio::ip::address(), 0), limits, pages});
}

ControlServer::ControlServer(asio::io_context& io, const std::string& address, unsigned short port, Control* control,
                             ControlScales& scales, const ControlLimits& limits, ControlPages* pages) {
    Listen(io, address, port, ControlContext{control, AllowedHosts(asio::ip::address(), 0), limits, pages, &scales});
}

// Throws before FListener is set when a step fails; the destructor, which relies on FListener,
// doesn't run for a constructor that threw.
void ControlServer::Listen(asio::io_context& io, const std::string& address, unsigned short port,
                           ControlContext context) {
    asio::ip::address ip;
    if (!ParseListenAddress(address, ip))
        Fail(make_error_code(boost::system::errc::invalid_argument), "not an IP address: " + address);
    const tcp::endpoint wanted(ip, port);
    tcp::acceptor acceptor(io);
    boost::system::error_code error;
    acceptor.open(wanted.protocol(), error);
    // Each step runs only if the ones before it succeeded, so `error` keeps the first failure.
    if (!error) error = ReserveListeningPort(acceptor);
    if (!error) acceptor.bind(wanted, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) Fail(error, "can't listen on " + Format(wanted));
    // Asked of the socket, since port 0 in `wanted` becomes a real port only by binding, and the
    // allowed hosts need that one.
    const tcp::endpoint bound = acceptor.local_endpoint(error);
    if (error) Fail(error, "can't listen on " + Format(wanted));

    context.hosts = AllowedHosts(ip, bound.port());
    FListener = std::make_shared<ControlListener>(io, std::move(acceptor), std::make_shared<ControlContext>(std::move(context)));
    FListener->Accept();
}

ControlServer::~ControlServer() { FListener->Close(); }

std::string ControlServer::Address() const { return Format(FListener->Bound()); }
