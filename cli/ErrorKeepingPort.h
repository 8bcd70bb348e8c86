#pragma once

#include "SerialPort.h"

#include <atomic>

// A port that passes every call on and keeps the system's reason for the
// last failed open or configure, which the link's error doesn't carry.
class ErrorKeepingPort final : public SerialPort {
public:
    explicit ErrorKeepingPort(SerialPort& port) : FPort(port) {}

    // 0 until an open or configure fails. Main thread, once the link's
    // constructor has returned or raised.
    int LastError() const { return FLastError; }

    THandle Open(const std::string& name, int& error) override {
        const THandle h = FPort.Open(name, error);
        if (h == INVALID_HANDLE_VALUE) FLastError = error;
        return h;
    }
    bool Configure(THandle port, const LineSettings& line, int& error) override {
        const bool ok = FPort.Configure(port, line, error);
        if (!ok) FLastError = error;
        return ok;
    }
    bool BytesWaiting(THandle port, std::size_t& count) override { return FPort.BytesWaiting(port, count); }
    bool Read(THandle port, char* buffer, std::size_t count, std::size_t& done) override {
        return FPort.Read(port, buffer, count, done);
    }
    bool Lost(THandle port) override { return FPort.Lost(port); }
    void Write(THandle port, const std::string& bytes) override { FPort.Write(port, bytes); }
    void Close(THandle port) override { FPort.Close(port); }
    void Pause(unsigned milliseconds) override { FPort.Pause(milliseconds); }
    WaitEnd Wait(THandle port, const StopEvent& stop, unsigned milliseconds) override {
        return FPort.Wait(port, stop, milliseconds);
    }

private:
    SerialPort& FPort;
    std::atomic<int> FLastError{0};  // a reopen on the worker sets it too
};
