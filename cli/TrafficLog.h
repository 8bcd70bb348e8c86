#pragma once

#include "LineBacklog.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// What the program says on stderr while it runs. With the traffic on, one
// line per delivery (rx) and per reply (tx): the time since the start in
// milliseconds, the direction, the bytes as readable text and in hex.
//   text: "1234 rx $<CR> | 24 0d"
//   json: {"ms":1234,"dir":"rx","text":"$<CR>","hex":"24 0d"}
// Events (a port lost, a host turned away) are lines of their own, always:
//   text: "port lost: ttyUSB0"   json: {"ms":1234,"event":"port lost: ttyUSB0"}
class TrafficLog {
public:
    enum class Format { Text, Json };

    TrafficLog(LineBacklog& out, Format format, bool traffic, std::chrono::steady_clock::time_point start);

    // Any thread.
    void Received(std::string_view bytes) {
        if (FTraffic) Add("rx", bytes);
    }
    void Sent(std::string_view bytes) {
        if (FTraffic) Add("tx", bytes);
    }
    void Event(const std::string& text);

    // The line that stands for `dropped` lines the backlog couldn't hold.
    static std::string DropNotice(Format format, std::uint64_t dropped);

private:
    void Add(const char* direction, std::string_view bytes);

    LineBacklog& FOut;
    long long Milliseconds() const;

    Format FFormat;
    bool FTraffic;
    std::chrono::steady_clock::time_point FStart;
};
