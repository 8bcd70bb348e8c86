#pragma once

#include "LineSettings.h"
#include "StopEvent.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Handle of an open serial port: a file descriptor on POSIX, a HANDLE on Win32.
using THandle = std::intptr_t;
inline constexpr THandle INVALID_HANDLE_VALUE = -1;

// The operations the serial link needs from the system, one call each.
// Virtual so that tests and fuzzers can stand in a scripted port, and so that
// other transports (a pseudo-terminal of our own, a TCP connection) can stand
// where a serial port stands.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Exclusive open of the port called `name`; INVALID_HANDLE_VALUE on
    // failure, with the system's reason in `error` (errno, GetLastError).
    virtual THandle Open(const std::string& name, int& error) = 0;
    // `line` framing, no flow control, no byte translation, DTR and RTS
    // inactive. False on failure, with the system's reason in `error`.
    virtual bool Configure(THandle port, const LineSettings& line, int& error) = 0;
    // Bytes waiting in the input queue. False when the status query fails.
    virtual bool BytesWaiting(THandle port, std::size_t& count) = 0;
    // Reads up to `count` bytes, which the caller knows are waiting.
    // False on failure; `done` is the number of bytes read.
    virtual bool Read(THandle port, char* buffer, std::size_t count, std::size_t& done) = 0;
    // After a failed status query or read: true when the port has failed for
    // good (hung up, removed), so that only closing and opening it again helps.
    virtual bool Lost(THandle port) = 0;
    // Writes without waiting; the outcome is not reported.
    virtual void Write(THandle port, const std::string& bytes) = 0;
    virtual void Close(THandle port) = 0;
    // The poll's pause when nothing is waiting.
    virtual void Pause(unsigned milliseconds) = 0;

    // How a wait on a port ended.
    enum class WaitEnd {
        Readable,  // bytes (or, for a listener, a host) may be waiting: poll
        Quiet,     // the stop was set or the time passed
        Failed,    // the port reports a failure: Lost tells whether for good
    };
    // Worker: blocks until `port` may have bytes or has failed, `stop` is set
    // or `milliseconds` (StopEvent::NoLimit: none) have passed. A port that
    // can't be waited on is polled: this waits a poll's pause and says
    // Readable, so that it is polled again.
    virtual WaitEnd Wait(THandle port, const StopEvent& stop, unsigned milliseconds) {
        (void)port;
        return stop.WaitFor(milliseconds < PollPause ? milliseconds : PollPause) ? WaitEnd::Quiet
                                                                               : WaitEnd::Readable;
    }

    static constexpr unsigned PollPause = 10;  // ms

    // For a link that waits in an event loop rather than in Wait: the
    // descriptors whose readiness means `port` may have something (bytes, a
    // host, a failure), none while nothing can come. False for a port that
    // can't be waited on that way: it is polled. On Windows a socket among
    // them is waited on for its network events; any other handle is one
    // opened for overlapped I/O whose reads are the port's bytes: the loop
    // waits by reading the first byte itself, and reads the rest with Read.
    virtual bool Watched(THandle port, std::vector<THandle>& descriptors) {
        (void)port;
        descriptors.clear();
        return false;
    }
    // Runs, on the thread that does it, just before a descriptor Watched gave
    // is closed or another is added, so that nothing waits on a closed one.
    virtual void OnWatchedChanging(std::function<void()> handler) { (void)handler; }
};

// The system's serial ports.
SerialPort& SystemSerialPort();

// The system's own words for an error that Open or Configure reported.
std::string SystemErrorText(int error);
