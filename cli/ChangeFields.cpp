/*
 * Reads the text of one changed field into its typed value, or gives no value and a sentence in
 * `error` naming what would be accepted. The readers change no state: RuntimeState is only asked
 * for limits, known names and a protocol's own line.
 */
#include "ChangeFields.h"

#include "Grams.h"
#include "LineText.h"
#include "MotionNames.h"
#include "ProtocolNames.h"
#include "WeightText.h"

namespace {

// T must be named at each call, since neither argument tells the compiler which optional to
// return.
template <typename T>
std::optional<T> Refuse(std::string& error, std::string why) {
    error = std::move(why);
    return std::nullopt;
}

}  // namespace

int MaxGramsUnder(const RuntimeState& state, const std::string& protocol) {
    // The cast drops any fraction of a gram, so the bound is never rounded up past the heaviest
    // load.
    return static_cast<int>(MassGrams(state.LimitUnder(protocol).heaviest));
}

int CapacityGrams(const RuntimeState& state) {
    return static_cast<int>(MassGrams(state.Weighing().Instrument().Settings().capacity));
}

std::optional<std::string> ProtocolField(const std::string& name, std::string& error) {
    if (!RuntimeState::Knows(name))
        return Refuse<std::string>(error, "protocol must be one of " + ProtocolNameList());
    return name;
}

std::optional<LineOverride> LineField(const std::string& text, const std::string& protocol, std::string& error) {
    // An empty override stands for the protocol's own line, unlike no value, which means the text
    // was wrong.
    if (text == "default") return LineOverride{};
    const auto line = ParseLine(text, RuntimeState::DefaultLineOf(protocol), &error);
    if (!line) return std::nullopt;
    return LineOverride{*line};
}

std::optional<Unit> UnitField(const std::string& name, std::string& error) {
    if (const auto unit = ParseUnit(name)) return unit;
    return Refuse<Unit>(error, "unit must be kg, g, lb or oz");
}

std::optional<MotionMode> MotionField(const std::string& name, std::string& error) {
    if (const auto mode = ParseMotion(name)) return mode;
    return Refuse<MotionMode>(error, "motion must be auto, on or off");
}

std::optional<Mass> PresetTareField(const std::string& text, int capacityGrams, std::string& error) {
    if (const auto grams = ParseKilograms(text, capacityGrams)) return GramsMass(*grams);
    return Refuse<Mass>(error, "tare must be true, false or a weight of " + LoadRange(capacityGrams));
}
