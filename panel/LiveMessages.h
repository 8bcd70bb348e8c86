#pragma once

#include "ScaleObserver.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The live feed's messages, one JSON object each:
//   {"type":"hello","choices":{...}}                      once, first
//   {"type":"state","state":{...},"link":{"lost":false,"host":false,"sent":"30 0d","sent_bytes":2}}
//   {"type":"traffic","kind":"request","hex":"24 0d","time":1767000000123}
//   {"type":"port","kind":"lost","text":"port lost: ttyUSB0","time":...}
//   {"type":"weights","weights":[{"time":...,"kg":"1.234"},...]}  the net, oldest first
// `time` is milliseconds since the Unix epoch, for the tab's clock; `sent`
// is the last reply or unasked output in hex, at most its first
// LinkLamps::MostSentShown bytes (every state carries it), null before the
// first; `sent_bytes` how many bytes it had in all.
std::string HelloMessage(const nlohmann::json& choices);
struct LinkLamps {
    static constexpr std::size_t MostSentShown = 64;

    bool portLost = false;
    bool hostConnected = false;
    std::optional<std::string> lastSent;  // its first MostSentShown bytes
    std::size_t lastSentBytes = 0;

    void Sent(std::string_view bytes) {
        lastSent = std::string(bytes.substr(0, MostSentShown));
        lastSentBytes = bytes.size();
    }
};
std::string StateMessage(const nlohmann::json& state, const LinkLamps& link);
std::string TrafficMessage(const TrafficEvent& event, std::chrono::system_clock::time_point wallNow,
                           std::chrono::steady_clock::time_point steadyNow);
std::string WeightsMessage(const nlohmann::json& weights);
std::string PortMessage(const PortEvent& event, std::chrono::system_clock::time_point wallNow,
                        std::chrono::steady_clock::time_point steadyNow);
