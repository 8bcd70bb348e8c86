#pragma once

#include "RuntimeChange.h"
#include "RuntimeState.h"

#include <optional>
#include <string>

// The fields of a change as text, shared by standard input's commands and the
// control interface's JSON: each gives the typed value or, with `error`
// saying what is wrong, nothing.

// The heaviest load under `protocol` and the heaviest tare, in whole grams.
int MaxGramsUnder(const RuntimeState& state, const std::string& protocol);
int CapacityGrams(const RuntimeState& state);

std::optional<std::string> ProtocolField(const std::string& name, std::string& error);
// A line like "9600,7E1", a speed alone over `protocol`'s own framing, or
// "default" for the protocol's own line.
std::optional<LineOverride> LineField(const std::string& text, const std::string& protocol, std::string& error);
std::optional<Unit> UnitField(const std::string& name, std::string& error);
std::optional<MotionMode> MotionField(const std::string& name, std::string& error);
// A preset tare in kg, at most `capacityGrams`.
std::optional<Mass> PresetTareField(const std::string& text, int capacityGrams, std::string& error);
