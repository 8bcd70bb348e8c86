#include "LoopLink.h"

#include "LineCutter.h"

#include <boost/asio/post.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace asio = boost::asio;

namespace {

constexpr auto PollPause = std::chrono::milliseconds(SerialPort::PollPause);
constexpr auto ReopenPause = std::chrono::milliseconds(1000);
constexpr std::size_t BufferSize = 1024;
// Reads one port may take in a row before the loop's other ports have their turn.
constexpr int ReadsPerTurn = 16;

// The link's state, shared with the loop's pending handlers: they find it
// closed, never gone, when the link went first.
class LoopPort final : public std::enable_shared_from_this<LoopPort> {
public:
    LoopPort(asio::io_context& loop, SerialPort& system, std::string name, bool whole, LineSettings line,
             Link::Handlers handlers)
        : FLoop(loop), FSystem(system), FName(std::move(name)), FLine(line), FHandlers(std::move(handlers)),
          FCutter(whole), FTimer(loop) {}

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
        // Holding a dead descriptor keeps the system from reusing the device.
        const THandle port = FPort;
        FPort = INVALID_HANDLE_VALUE;
        FSystem.Close(port);
    }

    // Stops waiting on every descriptor, before one is closed or changed;
    // the waits end as aborted and are ignored.
    void LetGo() {
        ++FGeneration;
        for (auto& wait : FWaits) {
            boost::system::error_code ignored;
            wait->cancel(ignored);
            (void)wait->release();
        }
        FWaits.clear();
        FPending.clear();
        FWatched.clear();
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
            for (const THandle descriptor : watched) {
                auto wait = std::make_unique<asio::posix::stream_descriptor>(FLoop);
                boost::system::error_code error;
                wait->assign(static_cast<int>(descriptor), error);
                if (error) {
                    // Not one the loop can wait on: polled instead.
                    LetGo();
                    After(PollPause, [](LoopPort& port) { port.Turn(); });
                    return;
                }
                FWaits.push_back(std::move(wait));
            }
            FWatched = std::move(watched);
            FPending.assign(FWaits.size(), false);
        }
        for (std::size_t i = 0; i < FWaits.size(); ++i) {
            if (FPending[i]) continue;
            FPending[i] = true;
            FWaits[i]->async_wait(asio::posix::descriptor_base::wait_read,
                                  [weak = weak_from_this(), generation = FGeneration, i](boost::system::error_code) {
                                      const auto self = weak.lock();
                                      if (!self || self->FClosed || generation != self->FGeneration) return;
                                      self->FPending[i] = false;
                                      self->Turn();
                                  });
        }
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
    // that the next wait isn't for bytes already there. A read that took all
    // there was goes straight back to waiting: the wait looks at the port
    // as it begins, so bytes that came meanwhile end it at once, and the
    // usual exchange costs no second look.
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
            // Every byte the read returned, zero bytes included.
            FCutter.Add(std::string_view(FBuffer.data(), done), [this](const std::string& delivery) {
                FHandlers.deliver(delivery);
                return !FClosed && FPort != INVALID_HANDLE_VALUE;
            });
            if (!more && !FClosed && FPort != INVALID_HANDLE_VALUE && !FChanged) return Arm();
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
    // The descriptors waited on, as the port last named them, and which of
    // them has a wait pending; waits from before a LetGo are ignored.
    std::vector<std::unique_ptr<asio::posix::stream_descriptor>> FWaits;
    std::vector<THandle> FWatched;
    std::vector<bool> FPending;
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
