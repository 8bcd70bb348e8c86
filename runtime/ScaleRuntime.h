#pragma once

#include "LineSettings.h"
#include "Outcome.h"
#include "OutgoingStage.h"
#include "Protocol.h"
#include "ProtocolSettings.h"
#include "ScaleChange.h"
#include "ScaleObserver.h"
#include "ScaleState.h"
#include "SerialPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TThreadEnlace;

// The line the user set over the protocol's own; nothing for the protocol's.
using LineOverride = std::optional<LineSettings>;

// How a runtime starts: stopped, with this protocol, line, scale and load.
struct RuntimeSettings {
    std::string protocol = "dollar";  // a name MakeProtocol knows
    LineOverride line;
    ScaleSettings scale;
    ProtocolSettings protocols;  // kept across protocol switches
    Mass load = 0;               // on the platter from power-up
    char separator = '.';
};

// A change a front end asks of a running scale: the scale's own fields and
// the protocol or line it speaks on, all of it or none.
struct RuntimeChange {
    std::optional<std::string> protocol;  // a name MakeProtocol knows
    std::optional<LineOverride> line;
    ScaleChange scale;  // its limit is the runtime's to set
};

// One running scale: its state, the protocol that formats it, the link that
// answers on one port, its unasked output and its traffic. Any front end
// owns one (the command-line program, the panel, tests); it knows no text
// format and no HTTP. Main thread only: the link hands every delivery to the
// main thread, and every call here, every observer call and every timer that
// drives SendDue runs there too.
//
// Every outgoing byte string, a reply or unasked output, passes the one
// OutgoingStage (when set) between the protocol and the link; see
// OutgoingStage.h.
class ScaleRuntime {
public:
    using TimePoint = Scale::TimePoint;

    struct Where {
        std::string portName;  // what the link opens
        std::string shown;     // what the user is told: a path, an address
    };

    // Stopped. Raises std::invalid_argument for a protocol nobody knows.
    ScaleRuntime(SerialPort& port, Where where, const RuntimeSettings& settings = {});
    ~ScaleRuntime();
    ScaleRuntime(const ScaleRuntime&) = delete;
    ScaleRuntime& operator=(const ScaleRuntime&) = delete;

    // Applies the whole change or none of it. A new protocol or line is a
    // new link on the same port; when that one won't open, the old one is
    // opened again and the error says so.
    Outcome Apply(const RuntimeChange& change);
    // Opens the port and answers on it; nothing to do when running. The
    // error names the port and the system's reason.
    Outcome Start();
    // Closes the port; nothing to do when stopped.
    Outcome Stop();

    bool Running() const;
    const Where& Location() const { return FWhere; }
    const ScaleState& State() const { return FState; }
    const std::string& ProtocolName() const { return FProtocolName; }
    // The line the link runs on: the user's, else the protocol's.
    LineSettings Line() const;
    bool LineOverridden() const { return FLine.has_value(); }
    // The load range under `protocol` (a name MakeProtocol knows), for a
    // front end that checks a change before it asks for it.
    LoadLimit LimitUnder(const std::string& protocol) const;
    // The line `protocol` runs on unless told otherwise.
    static LineSettings DefaultLineOf(const std::string& protocol);
    // Deliveries answered and replies written since construction.
    std::uint64_t Requests() const { return FRequests; }
    std::uint64_t Replies() const { return FReplies; }

    // When output is owed without a request (the protocol's or the stage's);
    // nothing while stopped or when nothing is owed before the next request
    // or change.
    std::optional<TimePoint> NextDue() const;
    // Writes what is owed now through the link.
    void SendDue();
    // Runs whenever NextDue may have changed: a reply, a change, a restart.
    void OnDueChanged(std::function<void()> handler) { FOnDueChanged = std::move(handler); }

    // Observers are told of each request, reply, unasked output, port event
    // and change of state, after the bytes are written. Not from inside a call.
    void AddObserver(ScaleObserver& observer);
    void RemoveObserver(ScaleObserver& observer);
    // A port event the runtime can't see itself (a TCP host came or went),
    // passed on to the observers. Main thread.
    void ReportPort(const PortEvent& event);

    // The step between the protocol and the link; null for none. It must
    // outlive the runtime or be unset first.
    void UseStage(OutgoingStage* stage);

private:
    void Deliver(const std::string& request, std::string& reply);
    void Written(TrafficEvent::Kind kind, const std::string& bytes);
    std::string PassOut(TrafficEvent::Kind kind, std::string bytes);
    void Traffic(TrafficEvent::Kind kind, const std::string& bytes);
    void Port(PortEvent::Kind kind, std::string text);
    void StateChanged();
    void DueChanged() const;

    SerialPort& FPort;
    Where FWhere;
    ScaleState FState;
    std::string FProtocolName;
    LineOverride FLine;
    ProtocolSettings FProtocolSettings;
    std::unique_ptr<Protocol> FProtocol;
    OutgoingStage* FStage = nullptr;
    std::uint64_t FRequests = 0;
    std::uint64_t FReplies = 0;
    std::vector<ScaleObserver*> FObservers;
    std::function<void()> FOnDueChanged;
    std::unique_ptr<TThreadEnlace> FEnlace;
};
