#pragma once

#include "Exception.h"
#include "SerialPort.h"

#include <string>

// A virtual pair that can't be made, or whose link can't be.
class EVirtualPair : public Exception {
public:
    using Exception::Exception;
};

// A pseudo-terminal pair of the program's own, standing where a serial port
// stands: the link answers on one end, a host opens the other by its path
// and configures it as it likes. The pair lasts as long as this object, and
// the host may close and reopen its end as often as it wants: that is never
// a lost port. What the link writes while no host has its end open is lost,
// as on a line nobody listens on. Open ignores the name it is given.
class VirtualPair final : public SerialPort {
public:
    // `linkPath`, when given, becomes a symbolic link to the host's end for
    // the pair's life. Anything already there is kept and refused, except a
    // link left by a run that was killed: one to a pseudo-terminal that is
    // gone, that was free until this pair took it, or that the small file
    // beside the link (".NAME.owner") says a run now ended made.
    explicit VirtualPair(const std::string& linkPath = {});
    ~VirtualPair() override;
    VirtualPair(const VirtualPair&) = delete;
    VirtualPair& operator=(const VirtualPair&) = delete;

    // The host's end, "/dev/pts/7".
    const std::string& HostEnd() const { return FHostEnd; }

    // The cable pulled: the host's end hangs up, so its reads fail as on a
    // removed USB adapter, and the path is gone. Close the link first.
    void Unplug();
    // Plugged back: a new pair, at the same path when one was given (its
    // host end may have another name). Raises EVirtualPair when it can't.
    void Plug();
    bool Plugged() const { return FOurEnd != INVALID_HANDLE_VALUE; }

    THandle Open(const std::string& name, int& error) override;
    bool Configure(THandle port, const LineSettings& line, int& error) override;
    bool BytesWaiting(THandle port, std::size_t& count) override;
    bool Read(THandle port, char* buffer, std::size_t count, std::size_t& done) override;
    bool Lost(THandle port) override;
    void Write(THandle port, const std::string& bytes) override;
    void Close(THandle port) override;
    void Pause(unsigned milliseconds) override;
    WaitEnd Wait(THandle port, const StopEvent& stop, unsigned milliseconds) override;
    bool Watched(THandle port, std::vector<THandle>& descriptors) override;

private:
    void Make();
    // Whether a host has its end open, as far as the system tells; what it
    // didn't read when the last one closed is dropped, as a real port drops it.
    bool HostListening();

    THandle FOurEnd = INVALID_HANDLE_VALUE;
    // Held so that the host's close never hangs up our end.
    THandle FHostHeld = INVALID_HANDLE_VALUE;
    // Tells of every open and close of the host's end; invalid when it can't.
    THandle FHostWatch = INVALID_HANDLE_VALUE;
    int FHostOpens = 0;
    std::string FHostEnd;
    std::string FLinkPath;
};
