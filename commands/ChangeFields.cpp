/*
 * Turns the text of a change's fields into typed values: each parser gives the value or nothing,
 * and those that take `error` leave the reason there. Loads, tares and piece weights all go
 * through WeightField, which splits off a unit; without one the text is read as kilograms in whole
 * grams. The range and refusal texts split the same text again, so that they answer in the unit
 * the user wrote. Nothing here changes the runtime: its state is only read, for limits, the net
 * and default lines.
 */
#include "ChangeFields.h"

#include "Grams.h"
#include "LineText.h"
#include "MotionNames.h"
#include "MassText.h"
#include "ProtocolNames.h"
#include "WeightText.h"
#include "Wide.h"
#include "WholeNumber.h"

namespace {

// T stands only in the return type, so it can't be deduced and each caller names it, as in
// Refuse<Unit>.
template <typename T>
std::optional<T> Refuse(std::string& error, std::string why) {
    error = std::move(why);
    return std::nullopt;
}

// "5.025 lb", "5025g": the value before the unit, and the unit.
struct ValueAndUnit {
    std::string value;
    std::optional<Unit> unit;  // none when the text names no unit
    bool unknownUnit = false;
};

// Cuts at the first letter and drops the spaces before it: "5.025 lb" gives "5.025" and pounds. A
// word that ParseUnit doesn't know sets unknownUnit, which keeps it apart from text with no unit
// at all.
ValueAndUnit SplitUnit(const std::string& text) {
    const std::size_t letters = text.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Only a number can have a unit after it.
    if (letters == std::string::npos || letters == 0) return {text, std::nullopt};
    std::string value = text.substr(0, letters);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    const auto unit = ParseUnit(text.substr(letters));
    return {value, unit, !unit};
}

// The value of a text with its unit as a decimal number: no sign, ',' or '.'.
std::optional<Mass> UnitValue(std::string value, Unit unit) {
    // A sign has no place in a load or a tare; ParseMass would take one.
    if (value.empty() || value[0] < '0' || value[0] > '9') return std::nullopt;
    // Only the first comma becomes a point; a second one is left for ParseMass to judge.
    if (const std::size_t comma = value.find(','); comma != std::string::npos) value[comma] = '.';
    return ParseMass(value, unit);
}

// Down, so that every kilogram text the range allows is within it.
int WholeGrams(Mass mass) { return static_cast<int>(mass / GramsMass(1)); }

// `mass` in `unit` to three decimals, rounded down and trailing zeros dropped.
std::string FloorText(Mass mass, Unit unit) {
    // Multiplied in Wide, since a Mass in nanograms times 1000 could overflow. The division drops
    // the rest, so the limit shown is never above the real one: 30 kg is 66.1386 lb and gives
    // 66138 thousandths, "66.138".
    const long long thousandths = static_cast<long long>(Wide(mass) * 1000 / NanogramsPer(unit));
    // Three decimals put a point in the text, and the zeros are dropped no further than that:
    // "30.000" becomes "30." and then "30".
    std::string text = Reading{thousandths, 3}.Text();
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

int MaxGramsUnder(const RuntimeState& state, const std::string& protocol) {
    return WholeGrams(HeaviestUnder(state, protocol));
}

Mass HeaviestUnder(const RuntimeState& state, const std::string& protocol) {
    return state.LimitUnder(protocol).heaviest;
}

// The instrument's own limit, whatever the protocol; tares and piece weights are held to it, loads
// to HeaviestUnder.
Mass Capacity(const RuntimeState& state) { return state.Weighing().Instrument().Settings().capacity; }

std::optional<Mass> WeightField(const std::string& text, Mass heaviest) {
    const ValueAndUnit split = SplitUnit(text);
    if (split.unknownUnit) return std::nullopt;
    if (!split.unit) {
        // The limit is rounded down to whole grams, so the grams accepted can't exceed `heaviest`
        // when turned back into a Mass.
        const auto grams = ParseKilograms(text, WholeGrams(heaviest));
        if (!grams) return std::nullopt;
        return GramsMass(*grams);
    }
    const auto mass = UnitValue(split.value, *split.unit);
    // Compared as a Mass, not in grams, so a value with a unit may reach `heaviest` itself.
    if (!mass || *mass > heaviest) return std::nullopt;
    return mass;
}

std::string WeightFieldRange(const std::string& text, Mass heaviest) {
    const ValueAndUnit split = SplitUnit(text);
    if (split.unknownUnit) return LoadRange(WholeGrams(heaviest)) + ", or a value and its unit: " + UnitChoices();
    if (!split.unit) return LoadRange(WholeGrams(heaviest));
    return "0 to " + FloorText(heaviest, *split.unit) + " " + std::string(UnitName(*split.unit));
}

std::string WeightFieldRefusal(const std::string& name, const std::string& text, Mass heaviest,
                               const std::string& got) {
    const ValueAndUnit split = SplitUnit(text);
    // True for a known unit after a bad number, as in "-5 lb". A good number that is merely too
    // heavy gets the range without the hint about the form.
    const bool malformed = split.unit && !UnitValue(split.value, *split.unit);
    return name + " must be " + WeightFieldRange(text, heaviest) +
           (malformed ? ", a number then its unit, such as \"5.025 " + std::string(UnitName(*split.unit)) + "\"" : "") +
           "; got " + got;
}

std::optional<std::string> ProtocolField(const std::string& name, std::string& error) {
    if (!RuntimeState::Knows(name))
        return Refuse<std::string>(error, "protocol must be one of " + ProtocolNameList());
    return name;
}

std::optional<LineOverride> LineField(const std::string& text, const std::string& protocol, std::string& error) {
    // An empty override stands for the protocol's own line, which differs from nothing, the sign
    // of a refusal.
    if (text == "default") return LineOverride{};
    const auto line = ParseLine(text, RuntimeState::DefaultLineOf(protocol), &error);
    if (!line) return std::nullopt;
    return LineOverride{*line};
}

std::optional<Unit> UnitField(const std::string& name, std::string& error) {
    if (const auto unit = ParseUnit(name)) return unit;
    return Refuse<Unit>(error, "unit must be " + UnitChoices());
}

std::optional<MotionMode> MotionField(const std::string& name, std::string& error) {
    if (const auto mode = ParseMotion(name)) return mode;
    return Refuse<MotionMode>(error, "motion must be auto, on or off");
}

// The message names true and false, but they aren't read here: a caller that takes them must
// handle them first.
std::optional<Mass> PresetTareField(const std::string& text, Mass capacity, std::string& error) {
    if (const auto tare = WeightField(text, capacity)) return tare;
    return Refuse<Mass>(error, "tare must be true, false or a weight of " + WeightFieldRange(text, capacity));
}

std::optional<Mass> PieceWeightField(const std::string& text, Mass capacity, std::string& error) {
    // WeightField accepts 0, which a piece can't weigh, so it is refused here.
    if (const auto piece = WeightField(text, capacity); piece && *piece > 0) return piece;
    return Refuse<Mass>(error, "a piece weight must be above 0, within " + WeightFieldRange(text, capacity));
}

std::optional<Mass> SampledPieceWeight(const std::string& count, const RuntimeState& state, std::string& error) {
    constexpr std::uint64_t MostPieces = 1'000'000;
    const auto pieces = ParseWholeNumber(count, MostPieces);
    if (!pieces || *pieces == 0) return Refuse<Mass>(error, "a sample is 1 to 1000000 pieces");
    const Mass net = state.Weighing().Instrument().Net();
    // A net of 100 g over 10 pieces gives 10 g each.
    const Mass piece = static_cast<Mass>(DivideRounded(net, static_cast<Wide>(*pieces)));
    // Catches an empty scale, a net below zero, and a net so small that its share rounds to 0.
    if (piece <= 0)
        return Refuse<Mass>(error, "put the sample on the scale first: the net is " +
                                       SignedKilogramsText(MassGrams(net)) + " kg");
    return piece;
}
