#pragma once

#include "FaultMark.h"
#include "LineBacklog.h"
#include "ScaleObserver.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// What the program says on stderr while it runs. With the traffic on, one
// line per delivery (rx) and per reply (tx): the time since the start in
// milliseconds, the direction, the bytes as readable text and in hex.
//   text: "1234 rx $<CR> | 24 0d"
//   json: {"ms":1234,"dir":"rx","text":"$<CR>","hex":"24 0d"}
// and, for protocols that name their records, what they are:
//   {"ms":1234,"dir":"rx","text":"<EOT><ENQ>","hex":"04 05","record":"ENQ result request"}
// Events (a port lost, a host turned away) are lines of their own, always;
// among the traffic's lines, in text, with their time as those have it:
//   text: "port lost: ttyUSB0", with the traffic on "1234 port lost: ttyUSB0"
//   json: {"ms":1234,"event":"port lost: ttyUSB0"}
// With the traffic on, a string a fault withheld, delayed, damaged or cut
// gets a line of its own when that is decided, the bytes as the protocol
// made them:
//   text: "1234 fault reply withheld (drop): S S 1.234 kg<CR><LF> | 53 ..."
//   json: {"ms":1234,"fault":"withheld (drop)","of":"reply","text":"...","hex":"..."}
class TrafficLog final : public ScaleObserver {
public:
    enum class Format { Text, Json };

    // `scale`, when given, opens every line ("lane1: 1234 rx ...") or is its
    // first field ({"scale":"lane1","ms":1234,...}).
    TrafficLog(LineBacklog& out, Format format, bool traffic, std::chrono::steady_clock::time_point start,
               std::string scale = {});

    // A running scale's traffic and port events.
    void OnTraffic(const TrafficEvent& event) override;
    void OnPort(const PortEvent& event) override { Event(event.text); }
    // Any thread.
    void Event(const std::string& text);
    // What a fault did to a reply (or to unasked output).
    void Fault(TrafficEvent::Kind kind, std::string_view bytes, const FaultMark& mark,
               std::chrono::steady_clock::time_point at);

    // The line that stands for `dropped` lines the backlog couldn't hold.
    static std::string DropNotice(Format format, std::uint64_t dropped);

private:
    void Add(const char* direction, std::string_view bytes, std::chrono::steady_clock::time_point at,
             const std::string& records);
    void Line(std::string text);
    void Line(const nlohmann::ordered_json& fields);
    long long Milliseconds(std::chrono::steady_clock::time_point at) const;

    LineBacklog& FOut;

    Format FFormat;
    bool FTraffic;
    std::chrono::steady_clock::time_point FStart;
    std::string FScale;
};
