#pragma once

#include "MatchRules.h"

// How a replay plays its recording.
struct ReplaySettings {
    // What a request recorded more often than the host asks it gets once its
    // replies have all been played: the last again, or the first again.
    enum class Repeat { Last, Cycle };

    // Every recorded delay times this; 0 plays every reply at once.
    double timing = 1.0;
    // The unasked output starts again from its start once played.
    bool loop = false;
    Repeat repeat = Repeat::Last;
    MatchRules rules;
};
