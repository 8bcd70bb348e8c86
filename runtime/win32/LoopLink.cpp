// Windows: each port read and written by the loop itself. A COM port, opened
// for overlapped I/O, is read on the loop's completion port, so a request
// wakes the loop once; a TCP port's sockets signal one event with their
// network events, which the loop waits on.
//
// Asio's Windows headers come first: they need <windows.h>'s own
// INVALID_HANDLE_VALUE, which our headers then replace (WindowsApi.h).
#include <winsock2.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/windows/object_handle.hpp>
#include <boost/asio/windows/stream_handle.hpp>

#include "LoopLink.h"

#include "LineCutter.h"
#include "WindowsApi.h"

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace asio = boost::asio;

namespace {

constexpr auto PollPause = std::chrono::milliseconds(SerialPort::PollPause);
constexpr auto ReopenPause = std::chrono::milliseconds(1000);
constexpr std::size_t BufferSize = 1024;
// Reads one port may take in a row before the loop's other ports have their turn.
constexpr int ReadsPerTurn = 16;

bool IsSocket(THandle handle) {
    int type = 0;
    int size = sizeof type;
    return ::getsockopt(static_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0;
}

// The link's state, shared with the loop's pending handlers: they find it
// closed, never gone, when the link went first.
class LoopPort final : public std::enable_shared_from_this<LoopPort> {
public:
    LoopPort(asio::io_context& loop, SerialPort& system, std::string name, bool whole, LineSettings line,
             Link::Handlers handlers)
        : FLoop(loop), FSystem(system), FName(std::move(name)), FLine(line), FHandlers(std::move(handlers)),
          FCutter(whole), FTimer(loop), FNetworkEvents(loop) {}

    void Open() {
        int error = 0;
        if (!TryOpen(error)) throw ELinkOpen("can't open " + FName, error);
        const std::weak_ptr<LoopPort> weak = weak_from_this();
        FSystem.OnWatchedChanging([this, weak] {
            if (weak.expired() || FClosed) return;
            FChanged = true;
            LetGo();
            asio::post(FLoop, [weak] {
                if (const auto self = weak.lock()) self->Arm();
            });
        });
        Arm();
    }

    void Close() {
        FClosed = true;
        FTimer.cancel();
        LetGo();
        FSystem.OnWatchedChanging(nullptr);
        ClosePort();
    }

    void Write(const std::string& bytes) {
        if (!FClosed && FPort != INVALID_HANDLE_VALUE) FSystem.Write(FPort, bytes);
    }

private:
    bool TryOpen(int& error) {
        const THandle port = FSystem.Open(FName, error);
        if (port == INVALID_HANDLE_VALUE) return false;
        if (!FSystem.Configure(port, FLine, error)) {
            FSystem.Close(port);
            return false;
        }
        FPort = port;
        return true;
    }

    void ClosePort() {
        if (FPort == INVALID_HANDLE_VALUE) return;
        // Holding a dead handle keeps the system from giving the device to another.
        const THandle port = FPort;
        FPort = INVALID_HANDLE_VALUE;
        FSystem.Close(port);
    }

    // Stops every wait, before a handle is closed or changed; what they end
    // with is ignored.
    void LetGo() {
        ++FGeneration;
        boost::system::error_code ignored;
        if (FReading) {
            FReading->cancel(ignored);
            FReading->close(ignored);
            FReading.reset();
        }
        for (const THandle socket : FSockets) ::WSAEventSelect(static_cast<SOCKET>(socket), nullptr, 0);
        FSockets.clear();
        if (FNetworkEvents.is_open()) FNetworkEvents.cancel(ignored);
        FReadPending = FEventPending = false;
        FWatched.clear();
    }

    // The port's handles as waits: a socket's network events signal the
    // link's event; another handle is read on the completion port, through a
    // copy of its own, so that the port's handle is closed by the port alone.
    bool Prepare(const std::vector<THandle>& watched) {
        for (const THandle handle : watched) {
            if (IsSocket(handle)) {
                if (!FNetworkEvents.is_open()) {
                    const WSAEVENT event = ::WSACreateEvent();
                    if (event == WSA_INVALID_EVENT) return false;
                    FNetworkEvents.assign(event);
                }
                // A selection records at once what already holds: nothing
                // that came before the wait is missed.
                if (::WSAEventSelect(static_cast<SOCKET>(handle), FNetworkEvents.native_handle(),
                                     FD_READ | FD_ACCEPT | FD_CLOSE) != 0)
                    return false;
                FSockets.push_back(handle);
                continue;
            }
            if (FReading) return false;
            HANDLE copy = nullptr;
            if (!::DuplicateHandle(::GetCurrentProcess(), ToHandle(handle), ::GetCurrentProcess(), &copy, 0, FALSE,
                                   DUPLICATE_SAME_ACCESS))
                return false;
            boost::system::error_code error;
            FReading.emplace(FLoop);
            FReading->assign(copy, error);
            if (error) {
                // Not one the completion port takes (not opened for overlapped I/O).
                ::CloseHandle(copy);
                FReading.reset();
                return false;
            }
        }
        return true;
    }

    // Waits on whatever the port says may bring something now.
    void Arm() {
        if (FClosed || FPort == INVALID_HANDLE_VALUE) return;
        std::vector<THandle> watched;
        if (!FSystem.Watched(FPort, watched)) {
            After(PollPause, [](LoopPort& port) { port.Turn(); });
            return;
        }
        if (watched != FWatched) {
            LetGo();
            if (!Prepare(watched)) {
                // Not one the loop can wait on: polled instead.
                LetGo();
                After(PollPause, [](LoopPort& port) { port.Turn(); });
                return;
            }
            FWatched = std::move(watched);
        }
        if (FReading && !FReadPending) StartRead();
        if (!FSockets.empty() && !FEventPending) {
            FEventPending = true;
            FNetworkEvents.async_wait([weak = weak_from_this(), generation = FGeneration](boost::system::error_code) {
                const auto self = weak.lock();
                if (!self || self->FClosed || generation != self->FGeneration) return;
                self->FEventPending = false;
                // Reset before the sockets are read: what comes after sets it again.
                ::WSAResetEvent(self->FNetworkEvents.native_handle());
                self->Turn();
            });
        }
    }

    // The wait is a one-byte read on the completion port: a longer one would
    // wait under Wine for every byte it asks for, whatever the port's
    // timeouts say. Its byte lives until the read ends, even past the link.
    void StartRead() {
        FReadPending = true;
        auto first = FFirst;
        FReading->async_read_some(asio::buffer(first->data(), first->size()),
                                  [weak = weak_from_this(), generation = FGeneration, first](
                                      boost::system::error_code error, std::size_t done) {
                                      const auto self = weak.lock();
                                      if (!self || self->FClosed || generation != self->FGeneration) return;
                                      self->FReadPending = false;
                                      self->Received(error, done);
                                  });
    }

    void Received(boost::system::error_code error, std::size_t done) {
        const auto keep = shared_from_this();  // a delivery may end the link
        if (!error && done > 0) {
            FReadyInVain = 0;
            // The byte the wait read and what came with it are one read;
            // what fails here is met again, and handled, by the turn.
            FBuffer[0] = (*FFirst)[0];
            std::size_t count = 0, more = 0;
            if (FSystem.BytesWaiting(FPort, count) && count > 0) {
                if (count >= BufferSize - 1) count = BufferSize - 2;
                if (!FSystem.Read(FPort, FBuffer.data() + 1, count, more)) more = 0;
            }
            Deliver(1 + more);
            Turn();
            return;
        }
        // A read that fails or brings nothing says little about the port:
        // only a port that no longer answers its status query is lost.
        std::size_t count = 0;
        if (!FSystem.BytesWaiting(FPort, count)) return Failed();
        // One that keeps ending so must not spin a core: it pauses like a poll.
        if (++FReadyInVain >= 2)
            After(PollPause, [](LoopPort& port) { port.Arm(); });
        else
            Arm();
    }

    // Every byte the read returned, zero bytes included.
    void Deliver(std::size_t done) {
        FCutter.Add(std::string_view(FBuffer.data(), done), [this](const std::string& delivery) {
            FHandlers.deliver(delivery);
            return !FClosed && FPort != INVALID_HANDLE_VALUE;
        });
    }

    // Runs `step` after `pause`, unless the link goes first.
    void After(std::chrono::milliseconds pause, void (*step)(LoopPort&)) {
        FTimer.expires_after(pause);
        FTimer.async_wait([weak = weak_from_this(), step](const boost::system::error_code& error) {
            const auto self = weak.lock();
            if (error || !self || self->FClosed) return;
            step(*self);
        });
    }

    // Reads what waits, a delivery at a time; the bytes are read whole, so
    // that the next wait isn't for bytes already there.
    void Turn() {
        const auto keep = shared_from_this();  // a delivery may end the link
        for (int reads = 0;; ++reads) {
            if (FClosed || FPort == INVALID_HANDLE_VALUE) return;
            std::size_t count = 0;
            if (!FSystem.BytesWaiting(FPort, count)) return Failed();
            // A host came or went: what the port handed on about it (a reply
            // owed to the one gone is no one else's) is heard first.
            if (FChanged) {
                FChanged = false;
                asio::post(FLoop, [weak = weak_from_this()] {
                    if (const auto self = weak.lock(); self && !self->FClosed) self->Turn();
                });
                return;
            }
            if (count == 0) {
                // A port that keeps saying ready and then has nothing must
                // not spin a core: from the second time in a row it pauses
                // like a poll. Once is normal: a TCP host connecting brings
                // no bytes yet.
                if (reads == 0 && ++FReadyInVain >= 2)
                    After(PollPause, [](LoopPort& port) { port.Arm(); });
                else
                    Arm();
                return;
            }
            FReadyInVain = 0;
            if (reads == ReadsPerTurn) {
                asio::post(FLoop, [weak = weak_from_this()] {
                    if (const auto self = weak.lock(); self && !self->FClosed) self->Turn();
                });
                return;
            }
            if (count >= BufferSize) count = BufferSize - 1;
            std::size_t done = 0;
            if (!FSystem.Read(FPort, FBuffer.data(), count, done)) return Failed();
            Deliver(done);
        }
    }

    // A port that keeps failing must not spin a core: failures pause like an
    // empty poll, and one that failed for good is given up and reopened.
    void Failed() {
        if (!FSystem.Lost(FPort)) {
            After(PollPause, [](LoopPort& port) { port.Turn(); });
            return;
        }
        FCutter.Clear();
        LetGo();
        ClosePort();
        FReadyInVain = 0;
        FHandlers.connection(false);
        if (!FClosed) After(ReopenPause, [](LoopPort& port) { port.Reopen(); });
    }

    void Reopen() {
        int error = 0;
        if (!TryOpen(error)) {
            After(ReopenPause, [](LoopPort& port) { port.Reopen(); });
            return;
        }
        FHandlers.connection(true);
        Arm();
    }

    asio::io_context& FLoop;
    SerialPort& FSystem;
    std::string FName;
    LineSettings FLine;
    Link::Handlers FHandlers;
    LineCutter FCutter;
    asio::steady_timer FTimer;
    THandle FPort = INVALID_HANDLE_VALUE;
    bool FClosed = false;
    bool FChanged = false;  // what the port watches changed since the last look
    int FReadyInVain = 0;
    std::array<char, BufferSize> FBuffer{};
    std::shared_ptr<std::array<char, 1>> FFirst = std::make_shared<std::array<char, 1>>();
    // The handles waited on, as the port last named them: the one read on
    // the completion port, the sockets selected into the one event. Waits
    // from before a LetGo are ignored.
    std::vector<THandle> FWatched;
    std::optional<asio::windows::stream_handle> FReading;
    bool FReadPending = false;
    std::vector<THandle> FSockets;
    asio::windows::object_handle FNetworkEvents;
    bool FEventPending = false;
    unsigned FGeneration = 0;
};

class LoopLink final : public Link {
public:
    LoopLink(asio::io_context& loop, SerialPort& system, const std::string& name, bool whole, const LineSettings& line,
             Handlers handlers)
        : FPort(std::make_shared<LoopPort>(loop, system, name, whole, line, std::move(handlers))) {
        FPort->Open();
    }
    ~LoopLink() override { FPort->Close(); }
    LoopLink(const LoopLink&) = delete;
    LoopLink& operator=(const LoopLink&) = delete;

    void Write(const std::string& bytes) override { FPort->Write(bytes); }

private:
    std::shared_ptr<LoopPort> FPort;
};

}  // namespace

LinkFactory LoopLinks(asio::io_context& loop) {
    return [&loop](SerialPort& system, const std::string& name, bool whole, const LineSettings& line,
                   Link::Handlers handlers) -> std::unique_ptr<Link> {
        return std::make_unique<LoopLink>(loop, system, name, whole, line, std::move(handlers));
    };
}
