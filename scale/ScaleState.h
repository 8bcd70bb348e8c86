#pragma once

#include "Outcome.h"
#include "Scale.h"
#include "ScaleChange.h"

// The scale as its front ends set it: the instrument, the separator of the
// "$" text and the load range of the protocol spoken. A copy tries a change,
// or a whole scenario, before anything is opened. Main thread only.
class ScaleState {
public:
    using TimePoint = Scale::TimePoint;

    // `load` lies on the platter from power-up: no motion at the start.
    ScaleState(const ScaleSettings& settings, LoadLimit limit, Mass load = 0, char separator = '.');

    // Every part of `change` or, when any is refused, none; the error says which.
    Outcome Apply(const ScaleChange& change, TimePoint now);

    Scale& Instrument() { return FScale; }
    const Scale& Instrument() const { return FScale; }
    char Separator() const { return FSeparator; }
    const LoadLimit& Limit() const { return FLimit; }

private:
    // The steps of a change, on the copy it is tried on.
    Outcome LoadWithinLimit() const;
    Outcome Zero();
    Outcome Tare(ScaleChange::Tare tare, Mass preset);

    Scale FScale;
    LoadLimit FLimit;
    char FSeparator;
};
