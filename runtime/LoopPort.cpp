#include "LoopPort.h"

#include <boost/asio/post.hpp>

namespace asio = boost::asio;

namespace {

constexpr auto ReopenPause = std::chrono::milliseconds(1000);
// Reads one port may take in a row before the loop's other ports have their turn.
constexpr int ReadsPerTurn = 16;

}  // namespace

LoopPort::LoopPort(asio::io_context& loop, SerialPort& system, std::string name, bool whole, LineSettings line,
                   Link::Handlers handlers)
    : FLoop(loop), FSystem(system), FName(std::move(name)), FLine(line), FHandlers(std::move(handlers)),
      FCutter(whole), FTimer(loop) {}

void LoopPort::Open() {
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

void LoopPort::Close() {
    FClosed = true;
    FTimer.cancel();
    LetGo();
    FSystem.OnWatchedChanging(nullptr);
    ClosePort();
}

void LoopPort::Write(const std::string& bytes) {
    if (!Gone()) FSystem.Write(FPort, bytes);
}

bool LoopPort::TryOpen(int& error) {
    const THandle port = FSystem.Open(FName, error);
    if (port == INVALID_HANDLE_VALUE) return false;
    if (!FSystem.Configure(port, FLine, error)) {
        FSystem.Close(port);
        return false;
    }
    FPort = port;
    return true;
}

void LoopPort::ClosePort() {
    if (FPort == INVALID_HANDLE_VALUE) return;
    // Holding a dead descriptor keeps the system from reusing the device.
    const THandle port = FPort;
    FPort = INVALID_HANDLE_VALUE;
    FSystem.Close(port);
}

void LoopPort::After(std::chrono::milliseconds pause, void (*step)(LoopPort&)) {
    FTimer.expires_after(pause);
    FTimer.async_wait([weak = weak_from_this(), step](const boost::system::error_code& error) {
        const auto self = weak.lock();
        if (error || !self || self->FClosed) return;
        step(*self);
    });
}

void LoopPort::PollLater() {
    After(PollPause, [](LoopPort& port) { port.Turn(); });
}

void LoopPort::Deliver(std::size_t count) {
    FCutter.Add(std::string_view(FBuffer.data(), count), [this](const std::string& delivery) {
        FHandlers.deliver(delivery);
        return !Gone();
    });
}

// The bytes are read whole, so that the next wait isn't for bytes already
// there. A read that took all there was goes straight back to waiting: the
// wait looks at the port as it begins, so bytes that came meanwhile end it
// at once, and the usual exchange costs no second look.
void LoopPort::Turn() {
    const auto keep = shared_from_this();  // a delivery may end the link
    for (int reads = 0;; ++reads) {
        if (Gone()) return;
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
            // A port that keeps saying ready and then has nothing (an odd
            // driver) must not spin a core: from the second time in a row
            // it pauses like a poll. Once is normal: a TCP host connecting
            // brings no bytes yet.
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
        const bool more = count >= BufferSize;
        if (more) count = BufferSize - 1;
        std::size_t done = 0;
        if (!FSystem.Read(FPort, FBuffer.data(), count, done)) return Failed();
        Deliver(done);
        if (!more && !Gone() && !FChanged) return Arm();
    }
}

// A port that keeps failing must not spin a core.
void LoopPort::Failed() {
    if (!FSystem.Lost(FPort)) return PollLater();
    FCutter.Clear();
    LetGo();
    ClosePort();
    FReadyInVain = 0;
    FHandlers.connection(false);
    if (!FClosed) After(ReopenPause, [](LoopPort& port) { port.Reopen(); });
}

void LoopPort::Reopen() {
    int error = 0;
    if (!TryOpen(error)) {
        After(ReopenPause, [](LoopPort& port) { port.Reopen(); });
        return;
    }
    FHandlers.connection(true);
    Arm();
}
