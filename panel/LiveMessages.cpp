#include "LiveMessages.h"

#include "ByteText.h"

#include <string>

namespace {

using nlohmann::json;

std::string Dump(const json& message) {
    // Texts from the scale or a host may hold bytes that aren't UTF-8, and a
    // WebSocket text message must be.
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

long long WallMilliseconds(std::chrono::steady_clock::time_point at, std::chrono::system_clock::time_point wallNow,
                           std::chrono::steady_clock::time_point steadyNow) {
    const auto wall = wallNow - std::chrono::duration_cast<std::chrono::system_clock::duration>(steadyNow - at);
    return std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count();
}

const char* TrafficKind(TrafficEvent::Kind kind) {
    switch (kind) {
    case TrafficEvent::Kind::Request: return "request";
    case TrafficEvent::Kind::Reply: return "reply";
    case TrafficEvent::Kind::Unasked: break;
    }
    return "unasked";
}

const char* PortKind(PortEvent::Kind kind) {
    switch (kind) {
    case PortEvent::Kind::Lost: return "lost";
    case PortEvent::Kind::Back: return "back";
    case PortEvent::Kind::HostConnected: return "host-connected";
    case PortEvent::Kind::HostLeft: return "host-left";
    case PortEvent::Kind::HostRefused: break;
    }
    return "host-refused";
}

}  // namespace

std::string HelloMessage(const json& choices) { return Dump({{"type", "hello"}, {"choices", choices}}); }

std::string StateMessage(const json& state, const LinkLamps& link) {
    const json sent = link.lastSent ? json(HexBytes(*link.lastSent)) : json(nullptr);
    return Dump({{"type", "state"},
                 {"state", state},
                 {"link",
                  {{"lost", link.portLost}, {"host", link.hostConnected}, {"sent", sent}, {"sent_bytes", link.lastSentBytes}}}});
}

std::string TrafficMessage(const TrafficEvent& event, std::chrono::system_clock::time_point wallNow,
                           std::chrono::steady_clock::time_point steadyNow) {
    // In hex: the bytes are the host's, any of the 256. Written out as the
    // JSON library would write it (its keys in order, nothing to escape):
    // one goes out for every request and reply, and is kept even with no tab.
    std::string message = "{\"hex\":\"";
    message += HexBytes(event.bytes);
    message += "\",\"kind\":\"";
    message += TrafficKind(event.kind);
    message += "\",\"time\":";
    message += std::to_string(WallMilliseconds(event.at, wallNow, steadyNow));
    message += ",\"type\":\"traffic\"}";
    return message;
}

std::string PortMessage(const PortEvent& event, std::chrono::system_clock::time_point wallNow,
                        std::chrono::steady_clock::time_point steadyNow) {
    return Dump({{"type", "port"},
                 {"kind", PortKind(event.kind)},
                 {"text", event.text},
                 {"time", WallMilliseconds(event.at, wallNow, steadyNow)}});
}

std::string WeightsMessage(const json& weights) { return Dump({{"type", "weights"}, {"weights", weights}}); }
