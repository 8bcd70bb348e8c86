#pragma once

#include "RuntimeChange.h"
#include "RuntimeState.h"

#include <optional>
#include <string>

// The fields of a change as text, shared by standard input's commands and the
// control interface's JSON: each gives the typed value or, with `error`
// saying what is wrong, nothing.

std::optional<std::string> ProtocolField(const std::string& name, std::string& error);
// A line like "9600,7E1", a speed alone over `protocol`'s own framing, or
// "default" for the protocol's own line.
std::optional<LineOverride> LineField(const std::string& text, const std::string& protocol, std::string& error);
std::optional<Unit> UnitField(const std::string& name, std::string& error);
std::optional<MotionMode> MotionField(const std::string& name, std::string& error);
// A weight as the user writes it: kilograms alone ("1.250": at most three
// decimals, '.' or ','), or a value and its unit ("5.025 lb", "5025g"), from
// 0 to `heaviest`; nothing when it is neither or beyond.
std::optional<Mass> WeightField(const std::string& text, Mass heaviest);
// What WeightField takes, for messages, in the unit `text` is written in:
// "0 to 30.000 kg, at most three decimals, '.' or ','", "0 to 66.138 lb".
std::string WeightFieldRange(const std::string& text, Mass heaviest);
// The refusal of `text` for the weight field `name`: what it takes, in which
// form when `text` isn't a plain value and unit, and what it `got` as shown.
std::string WeightFieldRefusal(const std::string& name, const std::string& text, Mass heaviest,
                               const std::string& got);
// The heaviest load under `protocol`, in whole grams, as --weight takes it.
int MaxGramsUnder(const RuntimeState& state, const std::string& protocol);
// The heaviest load under `protocol`, and the heaviest tare.
Mass HeaviestUnder(const RuntimeState& state, const std::string& protocol);
Mass Capacity(const RuntimeState& state);
// A counting scale's piece weight as WeightField reads it: above 0, at most `capacity`.
std::optional<Mass> PieceWeightField(const std::string& text, Mass capacity, std::string& error);
// The piece weight a sample of `count` pieces (a whole number, "10") on the
// scale now gives: its net shared among them, as a counting scale's sample
// key takes it.
std::optional<Mass> SampledPieceWeight(const std::string& count, const RuntimeState& state, std::string& error);
// A preset tare as WeightField reads it, at most `capacity`.
std::optional<Mass> PresetTareField(const std::string& text, Mass capacity, std::string& error);
