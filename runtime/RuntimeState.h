#pragma once

#include "Outcome.h"
#include "RuntimeChange.h"
#include "RuntimeSettings.h"
#include "ScaleState.h"

#include <string>

// What a scale runs, without its link: the scale's state, the protocol it
// speaks and the line the user set over the protocol's own. A copy tries a
// change, or a whole scenario, before anything is opened. Main thread only.
class RuntimeState {
public:
    using TimePoint = Scale::TimePoint;

    // Raises std::invalid_argument for a protocol nobody knows.
    explicit RuntimeState(const RuntimeSettings& settings);

    // Every part of `change` or, when any is refused, none; the error says which.
    Outcome Apply(const RuntimeChange& change, TimePoint now);

    const ScaleState& Weighing() const { return FWeighing; }
    ScaleState& Weighing() { return FWeighing; }
    const std::string& ProtocolName() const { return FProtocol; }
    // The line the link runs on: the user's, else the protocol's.
    LineSettings Line() const;

    // The load range under `protocol`, a name MakeProtocol knows.
    LoadLimit LimitUnder(const std::string& protocol) const;
    // The line `protocol` runs on unless told otherwise.
    static LineSettings DefaultLineOf(const std::string& protocol);
    static bool Knows(const std::string& protocol);

private:
    ScaleState FWeighing;
    std::string FProtocol;
    LineOverride FLine;
    // What the protocol's own line may follow.
    ProtocolSettings FProtocolSettings;
};
