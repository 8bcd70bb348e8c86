#pragma once

#include "SerialPort.h"

#include <atomic>

// A port that is always there with nothing to read: its status query says
// no bytes (or fails, without the port being lost), its waits all end as
// scripted at once. Counts the queries and the window's pauses.
class RestlessPort : public SerialPort {
public:
    explicit RestlessPort(WaitEnd end, bool queryFails = false) : FEnd(end), FQueryFails(queryFails) {}
    THandle Open(const std::string&, int&) override { return 3; }
    bool Configure(THandle, const LineSettings&, int&) override { return true; }
    bool BytesWaiting(THandle, std::size_t& count) override {
        ++polls;
        count = 0;
        return !FQueryFails;
    }
    bool Read(THandle, char*, std::size_t, std::size_t& done) override {
        done = 0;
        return true;
    }
    bool Lost(THandle) override { return false; }
    void Write(THandle, const std::string&) override {}
    void Close(THandle) override {}
    void Pause(unsigned) override { ++pauses; }
    WaitEnd Wait(THandle, const StopEvent&, unsigned) override { return FEnd; }

    std::atomic<int> polls{0}, pauses{0};

private:
    WaitEnd FEnd;
    bool FQueryFails;
};
