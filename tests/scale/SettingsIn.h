#pragma once

#include "MassText.h"
#include "ScaleSettings.h"

// A scale of `capacity` (a text in `unit`) by `division`, the rest default.
inline ScaleSettings SettingsIn(Unit unit, const char* capacity, Division division) {
    ScaleSettings s;
    s.unit = unit;
    s.capacity = *ParseMass(capacity, unit);
    s.division = division;
    return s;
}
