// Windows: a COM port, opened for overlapped I/O, is waited on by a one-byte
// read on the loop's completion port, so a request wakes the loop once. A
// TCP port's sockets belong to the port's own completion port, so the loop
// can't read them there: their network events signal one event, which the
// loop waits on through the system's thread pool.
//
// Asio's Windows headers come first: they need <windows.h>'s own
// INVALID_HANDLE_VALUE, which our headers then replace (WindowsApi.h).
#include <winsock2.h>

#include <boost/asio/windows/object_handle.hpp>
#include <boost/asio/windows/stream_handle.hpp>

#include "LoopPort.h"

#include "WindowsApi.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace asio = boost::asio;

namespace {

bool IsSocket(THandle handle) {
    int type = 0;
    int size = sizeof type;
    return ::getsockopt(static_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0;
}

class OverlappedLoopPort final : public LoopPort {
public:
    OverlappedLoopPort(asio::io_context& loop, SerialPort& system, std::string name, bool whole, LineSettings line,
                       Link::Handlers handlers)
        : LoopPort(loop, system, std::move(name), whole, line, std::move(handlers)), FNetworkEvents(loop) {}

private:
    void LetGo() override {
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

    void Arm() override {
        if (Gone()) return;
        std::vector<THandle> watched;
        if (!FSystem.Watched(FPort, watched)) return PollLater();
        if (watched != FWatched) {
            LetGo();
            if (!Prepare(watched)) {
                // Not one the loop can wait on: polled instead.
                LetGo();
                return PollLater();
            }
            FWatched = std::move(watched);
        }
        if (FReading && !FReadPending) StartRead();
        if (!FSockets.empty() && !FEventPending) {
            FEventPending = true;
            FNetworkEvents.async_wait(
                [weak = WeakAs<OverlappedLoopPort>(), generation = FGeneration](boost::system::error_code) {
                    const auto self = weak.lock();
                    if (!self || self->FClosed || generation != self->FGeneration) return;
                    self->FEventPending = false;
                    // Reset before the sockets are read: what comes after sets it again.
                    ::WSAResetEvent(self->FNetworkEvents.native_handle());
                    self->Turn();
                });
        }
    }

    // The wait is a one-byte read: a longer one would wait under Wine for
    // every byte it asks for, whatever the port's timeouts say. Its byte
    // lives until the read ends, even past the link.
    void StartRead() {
        FReadPending = true;
        auto first = FFirst;
        FReading->async_read_some(asio::buffer(first->data(), first->size()),
                                  [weak = WeakAs<OverlappedLoopPort>(), generation = FGeneration, first](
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
            bool all = FSystem.BytesWaiting(FPort, count);
            if (all && count > 0) {
                if (count >= BufferSize - 1) {
                    count = BufferSize - 2;
                    all = false;
                }
                if (!FSystem.Read(FPort, FBuffer.data() + 1, count, more)) {
                    more = 0;
                    all = false;
                }
            }
            Deliver(1 + more);
            // Having read all there was, it waits again: the next read ends at
            // once on bytes that came meanwhile. What didn't fit, or a look or
            // read that failed, is the turn's.
            if (all) return Arm();
            Turn();
            return;
        }
        // A read that fails or brings nothing says little about the port:
        // only a port that no longer answers its status query is lost.
        std::size_t count = 0;
        if (!FSystem.BytesWaiting(FPort, count)) return Failed();
        // One that keeps ending so must not spin a core: it pauses like a poll.
        if (++FReadyInVain >= 2) return PollLater();
        Arm();
    }

    std::optional<asio::windows::stream_handle> FReading;  // the handle read on the completion port
    std::shared_ptr<std::array<char, 1>> FFirst = std::make_shared<std::array<char, 1>>();
    bool FReadPending = false;
    std::vector<THandle> FSockets;  // selected into FNetworkEvents
    asio::windows::object_handle FNetworkEvents;
    bool FEventPending = false;
};

}  // namespace

std::shared_ptr<LoopPort> NewLoopPort(asio::io_context& loop, SerialPort& system, const std::string& name, bool whole,
                                      const LineSettings& line, Link::Handlers handlers) {
    return std::make_shared<OverlappedLoopPort>(loop, system, name, whole, line, std::move(handlers));
}
