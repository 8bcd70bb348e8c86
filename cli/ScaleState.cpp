/*
 * Keeps the scale together with its protocol, line and separator, and changes them through JSON
 * fields. Apply checks and makes a change on a copy, which replaces the state only when every
 * field was accepted. Fields reports the state as JSON and StatusFields flattens that same report
 * into text. Weights are held as integer Mass values and cross into whole grams or kilogram text
 * through the small helpers at the top.
 */
#include "ScaleState.h"

#include "ByteText.h"
#include "LineText.h"
#include "ProtocolNames.h"
#include "WeightText.h"

#include <algorithm>

namespace {

using nlohmann::json;

// For the error message only; it has to be kept in step with `known` in Apply, which decides what
// is accepted.
constexpr const char* FieldNames =
    "grams, kg, load, separator, protocol, line, unit, motion, zero and tare";

Mass GramsMass(long long grams) { return grams * NanogramsPer(Unit::g); }

// Rounds to the nearest gram, halves away from zero. Integer division cuts toward zero, so half a
// gram is added with the value's own sign: 1.5 g gives 2, -1.5 g gives -2 and -0.4 g gives 0.
long long MassGrams(Mass mass) {
    const Mass perGram = NanogramsPer(Unit::g);
    return (mass >= 0 ? mass + perGram / 2 : mass - perGram / 2) / perGram;
}

// The magnitude is formatted and the sign put in front, since a net or a zero reference can be
// negative.
std::string SignedKilograms(long long grams) {
    const std::string text = KilogramsText(static_cast<int>(grams < 0 ? -grams : grams));
    return grams < 0 ? "-" + text : text;
}

// A JSON kilogram value: a string as it stands, a number as its own
// shortest text, so that no binary fraction creeps in.
std::string KilogramText(const json& value) {
    return value.is_string() ? value.get<std::string>() : value.is_number() ? value.dump() : "";
}

std::string ProtocolList() {
    std::string list;
    for (const std::string& name : ProtocolNames()) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// Auto leaves the switch for the last return, so each path gives a name.
const char* MotionName(MotionMode mode) {
    switch (mode) {
    case MotionMode::On: return "on";
    case MotionMode::Off: return "off";
    case MotionMode::Auto: break;
    }
    return "auto";
}

std::optional<MotionMode> ParseMotion(const std::string& name) {
    if (name == "auto") return MotionMode::Auto;
    if (name == "on") return MotionMode::On;
    if (name == "off") return MotionMode::Off;
    return std::nullopt;
}

}  // namespace

std::string LoadRange(int maxGrams) {
    return "0 to " + KilogramsText(maxGrams) + " kg, at most three decimals, '.' or ','";
}

// The load isn't checked here: the caller must keep it within MaxGrams, as ParseOptions does.
ScaleState::ScaleState(const std::string& protocol, int grams, char separator, const ScaleSettings& settings)
    : FScale(settings), FProtocol(protocol), FSeparator(separator) {
    FScale.SetLoad(GramsMass(grams), TimePoint{});
}

int ScaleState::MaxGramsUnder(const std::string& protocol) const {
    if (protocol == "dollar") return PesoMaximo;
    // Doubled before it is rounded: a capacity of 1 lb, 453.592 g, gives 907 and not 908.
    return static_cast<int>(MassGrams(2 * FScale.Settings().capacity));
}

int ScaleState::Grams() const { return static_cast<int>(MassGrams(FScale.Load())); }

LineSettings ScaleState::Line() const {
    if (FLine) return *FLine;
    // Relies on FProtocol being a name MakeProtocol knows. Without an override the line follows
    // each change of protocol.
    return MakeProtocol(FProtocol)->DefaultLine();
}

// An empty object is accepted and changes nothing. Only a new load uses `now`.
Control::Result ScaleState::Apply(const json& fields, TimePoint now) {
    if (!fields.is_object()) return {false, "the change must be a JSON object"};
    const int loadFields = static_cast<int>(fields.contains("grams")) + static_cast<int>(fields.contains("kg")) +
                           static_cast<int>(fields.contains("load"));
    // All three set the same load, so two of them at once could contradict each other.
    if (loadFields > 1) return {false, "give one of grams, kg and load, not several"};
    for (const auto& [name, value] : fields.items()) {
        static const std::string known[] = {"grams", "kg",   "load",   "separator", "protocol",
                                            "line",  "unit", "motion", "zero",      "tare"};
        if (std::find(std::begin(known), std::end(known), name) == std::end(known))
            return {false, "unknown field " + QuotedText(name) + "; the fields are " + FieldNames};
    }

    // Worked on a copy, in an order that gives every field its meaning: the
    // protocol sets the load's range, a zero clears the tare.
    ScaleState next = *this;
    if (fields.contains("protocol")) {
        const json& value = fields["protocol"];
        if (!value.is_string() || !MakeProtocol(value.get<std::string>()))
            return {false, "protocol must be one of " + ProtocolList()};
        next.FProtocol = value.get<std::string>();
    }
    if (fields.contains("line")) {
        const json& value = fields["line"];
        if (!value.is_string()) return {false, "line must be text like \"9600,7E1\" or \"default\""};
        if (value.get<std::string>() == "default") {
            next.FLine.reset();
        } else {
            std::string error;
            // Uses the copy's protocol, so a line sent along with a new protocol takes its missing
            // framing from the new one.
            const auto line = ParseLine(value.get<std::string>(), MakeProtocol(next.FProtocol)->DefaultLine(), &error);
            if (!line) return {false, error};
            next.FLine = *line;
        }
    }
    if (fields.contains("separator")) {
        const json& value = fields["separator"];
        // Comparing a JSON value with text is simply false for other types, so no type check is
        // needed first.
        if (value == "point") next.FSeparator = '.';
        else if (value == "comma") next.FSeparator = ',';
        else return {false, "separator must be \"point\" or \"comma\""};
    }
    if (fields.contains("unit")) {
        const json& value = fields["unit"];
        const auto unit = value.is_string() ? ParseUnit(value.get<std::string>()) : std::nullopt;
        if (!unit) return {false, "unit must be kg, g, lb or oz"};
        next.FScale.SetUnit(*unit);
    }
    if (fields.contains("motion")) {
        const json& value = fields["motion"];
        const auto mode = value.is_string() ? ParseMotion(value.get<std::string>()) : std::nullopt;
        if (!mode) return {false, "motion must be auto, on or off"};
        next.FScale.SetMotion(*mode);
    }
    // Read only now, because a protocol in the same change may have moved the limit.
    const int maxGrams = next.MaxGrams();
    if (fields.contains("grams")) {
        // The test for a negative value also stops huge unsigned numbers: 18446744073709551615
        // reads as -1 in a long long.
        const json& value = fields["grams"];
        // Only whole numbers: 1234.0 is a kilogram mistake more often than not.
        if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > maxGrams)
            return {false, "grams must be a whole number from 0 to " + std::to_string(maxGrams)};
        next.FScale.SetLoad(GramsMass(value.get<long long>()), now);
    }
    for (const char* name : {"kg", "load"}) {
        if (!fields.contains(name)) continue;
        const auto grams = ParseKilograms(KilogramText(fields[name]), maxGrams);
        if (!grams) return {false, std::string(name) + " must be " + LoadRange(maxGrams)};
        next.FScale.SetLoad(GramsMass(*grams), now);
    }
    // Catches a protocol change that leaves the old load out of range, such as 20 kg going from
    // sics to dollar. A lighter load in the same change was already set above, so it passes.
    if (next.Grams() > maxGrams)
        return {false, "the load " + KilogramsText(next.Grams()) + " kg is beyond " + next.FProtocol + "'s " +
                           LoadRange(maxGrams) + "; set a lighter load first"};
    if (fields.contains("zero")) {
        if (fields["zero"] != true) return {false, "zero must be true"};
        // Comes after the load, so a load in the same change is the one zeroed.
        if (!next.FScale.Zero())
            return {false, "can't zero " + KilogramsText(next.Grams()) +
                               " kg: a zero works within 1.9 % of capacity around the power-up zero"};
    }
    // Last of all, so {"load": "1.250", "tare": true} tares the new load. A JSON 1 is not equal to
    // true: it presets a tare of 1 kg.
    if (fields.contains("tare")) {
        const json& value = fields["tare"];
        const int capacity = static_cast<int>(MassGrams(next.FScale.Settings().capacity));
        if (value == true) {
            if (!next.FScale.TakeTare())
                return {false, "can't tare a gross of " + SignedKilograms(MassGrams(next.FScale.Gross())) +
                                   " kg: a tare is 0 to " + KilogramsText(capacity) + " kg"};
        } else if (value == false) {
            next.FScale.ClearTare();
        } else {
            const auto grams = ParseKilograms(KilogramText(value), capacity);
            if (!grams) return {false, "tare must be true, false or a weight of " + LoadRange(capacity)};
            next.FScale.PresetTare(GramsMass(*grams));
        }
    }
    *this = std::move(next);
    // Every refusal above returned before the copy was moved in, leaving the state as it was.
    return {};
}

nlohmann::json ScaleState::Fields(TimePoint now) const {
    const Scale& s = FScale;
    // Null tells "no tare" apart from a tare of zero.
    json tare = nullptr;
    if (s.TareActive()) tare = SignedKilograms(MassGrams(s.Tare()));
    return {{"protocol", FProtocol},
            {"line", LineText(Line())},
            {"load", SignedKilograms(MassGrams(s.Load()))},
            {"zero", SignedKilograms(MassGrams(s.ZeroReference()))},
            {"tare", tare},
            {"gross", SignedKilograms(MassGrams(s.Gross()))},
            {"net", SignedKilograms(MassGrams(s.Net()))},
            {"shown", s.Shown().Text()},
            {"unit", UnitName(s.CurrentUnit())},
            {"motion", MotionName(s.Motion())},
            {"stable", !s.InMotion(now)},
            {"overload", s.Overload()},
            {"underload", s.Underload()},
            {"capacity", KilogramsText(static_cast<int>(MassGrams(s.Settings().capacity)))}};
}

// Walks a fixed list of names because a json object iterates in alphabetical order. A name listed
// here must also exist in Fields.
std::string ScaleState::StatusFields(TimePoint now) const {
    const json fields = Fields(now);
    std::string text;
    for (const char* name : {"protocol", "line", "load", "zero", "tare", "gross", "net", "shown", "unit", "motion",
                             "stable", "overload", "underload"}) {
        const json& value = fields[name];
        // Text is taken out directly, since dump would put quotes around it; a null tare reads
        // "tare=none" and flags read like "stable=true".
        text += std::string(" ") + name + "=" +
                (value.is_string() ? value.get<std::string>() : value.is_null() ? "none" : value.dump());
    }
    return text;
}
