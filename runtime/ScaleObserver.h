#pragma once

#include <chrono>
#include <string>

// What a running scale tells the front ends that watch it: the log, the
// browser panel's live feed, tests. Every call comes on the main thread,
// after the bytes it reports have been written (or dropped), so no observer
// can hold up a reply. An observer must not add or remove observers from
// inside a call.
struct TrafficEvent {
    enum class Kind {
        Request,  // a delivery read from the port
        Reply,    // the answer to that delivery
        Unasked,  // output nobody asked for: streams, frames, a wait that ended
    };
    Kind kind;
    std::string bytes;
    std::chrono::steady_clock::time_point at;
    // What the protocol calls the records in `bytes` ("01 unit price"); empty
    // for protocols without named records.
    std::string records = {};
};

struct PortEvent {
    enum class Kind {
        Lost,           // the port went away (hung up, removed)
        Back,           // reopened after a loss
        HostConnected,  // a TCP host connected
        HostLeft,       // a TCP host went away
        HostRefused,    // a TCP host was turned away (one at a time)
    };
    Kind kind;
    std::string text;  // the line the log prints: "port lost: ttyUSB0"
    std::chrono::steady_clock::time_point at;
};

class ScaleObserver {
public:
    virtual ~ScaleObserver() = default;
    virtual void OnTraffic(const TrafficEvent&) {}
    virtual void OnPort(const PortEvent&) {}
    // The state may have changed (a command, a request, a start or stop):
    // read it again when you show it.
    virtual void OnStateChanged() {}
};
