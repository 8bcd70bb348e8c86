#pragma once

#include "AsioContext.h"
#include "LineCutter.h"
#include "Link.h"

#include <boost/asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

// A port the loop reads and writes, shared with the loop's pending handlers:
// they find it closed, never gone, when the link went first. The open, the
// reopen about once a second, the turn that reads what waits a delivery at a
// time and the failure told from a loss are the same everywhere; how the
// loop waits on the port is the system's (Arm, LetGo).
class LoopPort : public std::enable_shared_from_this<LoopPort> {
public:
    LoopPort(boost::asio::io_context& loop, SerialPort& system, std::string name, bool whole, LineSettings line,
             Link::Handlers handlers);
    virtual ~LoopPort() = default;
    LoopPort(const LoopPort&) = delete;
    LoopPort& operator=(const LoopPort&) = delete;

    // Raises ELinkOpen when the port won't open.
    void Open();
    void Close();
    void Write(const std::string& bytes);

protected:
    static constexpr auto PollPause = std::chrono::milliseconds(SerialPort::PollPause);
    static constexpr std::size_t BufferSize = 1024;

    // Waits on whatever the port says may bring something now.
    virtual void Arm() = 0;
    // Stops every wait, before a handle is closed or changed; what the waits
    // end with is ignored (FGeneration has moved on).
    virtual void LetGo() = 0;

    // Reads what waits, a delivery at a time, then waits again.
    void Turn();
    // A failed status query or read: paused like an empty poll, or, for a
    // port lost for good, given up and reopened.
    void Failed();
    // Every byte of a read, zero bytes included.
    void Deliver(std::size_t count);
    // Runs `step` after `pause`, unless the link goes first.
    void After(std::chrono::milliseconds pause, void (*step)(LoopPort&));
    // A port the loop can't wait on is polled: a turn after a poll's pause.
    void PollLater();
    bool Gone() const { return FClosed || FPort == INVALID_HANDLE_VALUE; }

    template <class Port>
    std::weak_ptr<Port> WeakAs() {
        return std::static_pointer_cast<Port>(shared_from_this());
    }

    boost::asio::io_context& FLoop;
    SerialPort& FSystem;
    THandle FPort = INVALID_HANDLE_VALUE;
    bool FClosed = false;
    int FReadyInVain = 0;
    std::array<char, BufferSize> FBuffer{};
    // The handles waited on, as the port last named them.
    std::vector<THandle> FWatched;
    unsigned FGeneration = 0;

private:
    bool TryOpen(int& error);
    void ClosePort();
    void Reopen();

    std::string FName;
    LineSettings FLine;
    Link::Handlers FHandlers;
    LineCutter FCutter;
    boost::asio::steady_timer FTimer;
    bool FChanged = false;  // what the port watches changed since the last look
};

// This system's kind of LoopPort.
std::shared_ptr<LoopPort> NewLoopPort(boost::asio::io_context& loop, SerialPort& system, const std::string& name,
                                      bool whole, const LineSettings& line, Link::Handlers handlers);
