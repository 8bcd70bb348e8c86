#pragma once

#include "Scale.h"

#include <optional>
#include <string>

// The heaviest load the scale takes under the protocol it speaks, and whose
// range that is, for messages ("beyond dollar's 0 to 15.000 kg").
struct LoadLimit {
    Mass heaviest = 0;
    std::string owner;
};

// One change of the scale a front end asks for: every part is optional and
// the whole is applied or, when any part can't be, none of it. Applied in
// the order that gives each part its meaning: the limit sets the load's
// range, a zero clears the tare.
struct ScaleChange {
    enum class Tare { Keep, Take, Clear, Preset };

    // The protocol's range, when the protocol changes with it.
    std::optional<LoadLimit> limit;
    std::optional<char> separator;  // '.' or ','
    std::optional<Unit> unit;
    // A piece weight to count with, or nothing to weigh again.
    std::optional<std::optional<Mass>> pieceWeight;
    std::optional<MotionMode> motion;
    std::optional<Mass> load;
    bool zero = false;
    Tare tare = Tare::Keep;
    Mass presetTare = 0;  // for Tare::Preset
};
