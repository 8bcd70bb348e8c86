/*
 * Reads a JSON object of fields into a RuntimeChange and applies nothing itself: the scale is left
 * as it is whether the reading succeeds or fails. ParseJsonChange first judges the object as a
 * whole, then reads one field after another through the parsers of ChangeFields.h and its
 * neighbours. The protocol comes first because the later limits and the line's framing depend on
 * it. The first wrong field ends the reading with its message in `error`, so a caller gets a
 * complete change or none.
 */
#include "JsonChange.h"

#include "ByteText.h"
#include "ChangeFields.h"
#include "Grams.h"
#include "SeparatorNames.h"
#include "WeightText.h"

#include <algorithm>

namespace {

using nlohmann::json;

// Shown when a field is unknown. A new field has to be added here, to `known` in ParseJsonChange
// and as a branch there.
constexpr const char* FieldNames = "grams, kg, load, separator, protocol, line, unit, motion, zero, tare and piece_weight";

// A JSON kilogram value: a string as it stands, a number as its own
// shortest text, so that no binary fraction creeps in.
std::string KilogramText(const json& value) {
    // The number 1.25 becomes "1.25", the same text a string would give. A boolean, null, array or
    // object becomes an empty text, left to the field's parser to judge.
    return value.is_string() ? value.get<std::string>() : value.is_number() ? value.dump() : "";
}

// What a field held, for messages: a text quoted, anything else as JSON.
std::string Got(const json& value) {
    if (value.is_string()) return QuotedText(value.get<std::string>());
    // With the replace handler, bytes that aren't UTF-8 can't make dump throw while an error is
    // being worded. A dump of 100 bytes is shown as its first 40 and "...", 43 in all.
    const std::string shown = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return shown.size() > 40 ? shown.substr(0, 40) + "..." : shown;
}

// Asking get<std::string> of a number would throw, so anything but a string is passed on as an
// empty text.
std::string Text(const json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

// Lets a refusal set its message and leave the parser in one return statement.
std::optional<RuntimeChange> Refuse(std::string& error, std::string why) {
    error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<RuntimeChange> ParseJsonChange(const json& fields, const RuntimeState& state, std::string& error) {
    if (!fields.is_object()) return Refuse(error, "the change must be a JSON object");
    // All three write scale.load, so with two of them the later branch would silently win.
    // {"grams": 5, "kg": 1} counts 2 and is refused.
    const int loadFields = static_cast<int>(fields.contains("grams")) + static_cast<int>(fields.contains("kg")) +
                           static_cast<int>(fields.contains("load"));
    if (loadFields > 1) return Refuse(error, "give one of grams, kg and load, not several");
    for (const auto& [name, value] : fields.items()) {
        static const std::string known[] = {"grams", "kg",   "load",   "separator", "protocol",
                                            "line",  "unit", "motion", "zero",      "tare", "piece_weight"};
        if (std::find(std::begin(known), std::end(known), name) == std::end(known))
            return Refuse(error, "unknown field " + QuotedText(name) + "; the fields are " + FieldNames);
    }

    // In the order that gives every field its meaning: the protocol sets the
    // load's range and the line's framing.
    RuntimeChange change;
    // Starts as the protocol in use and is replaced when the change brings its own. The line and
    // the load are then read for the protocol that will hold after the change.
    std::string protocol = state.ProtocolName();
    if (fields.contains("protocol")) {
        const json& value = fields["protocol"];
        const auto name = value.is_string() ? ProtocolField(value.get<std::string>(), error)
                                            : ProtocolField("", error);
        if (!name) return std::nullopt;
        change.protocol = protocol = *name;
    }
    if (fields.contains("line")) {
        const json& value = fields["line"];
        if (!value.is_string()) return Refuse(error, "line must be text like \"9600,7E1\" or \"default\"");
        change.line = LineField(value.get<std::string>(), protocol, error);
        if (!change.line) return std::nullopt;
    }
    ScaleChange& scale = change.scale;
    if (fields.contains("separator")) {
        // ParseSeparator takes no `error`, so its message is worded here; UnitField and
        // MotionField below fill in theirs.
        scale.separator = ParseSeparator(Text(fields["separator"]));
        if (!scale.separator) return Refuse(error, std::string("separator must be ") + SeparatorChoices);
    }
    if (fields.contains("unit")) {
        scale.unit = UnitField(Text(fields["unit"]), error);
        if (!scale.unit) return std::nullopt;
    }
    if (fields.contains("motion")) {
        scale.motion = MotionField(Text(fields["motion"]), error);
        if (!scale.motion) return std::nullopt;
    }
    const Mass heaviest = HeaviestUnder(state, protocol);
    const int maxGrams = MaxGramsUnder(state, protocol);
    if (fields.contains("grams")) {
        // The type is tested first because get would throw on a string. JSON's 1234.0 is held as a
        // float and fails that test, and an unsigned number too large for long long turns negative
        // and fails the next.
        const json& value = fields["grams"];
        // Only whole numbers: 1234.0 is a kilogram mistake more often than not.
        if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > maxGrams)
            return Refuse(error, "grams must be a whole number from 0 to " + std::to_string(maxGrams));
        scale.load = GramsMass(value.get<long long>());
    }
    if (fields.contains("kg")) {
        // "1.25" comes back as 1250 grams.
        const auto grams = ParseKilograms(KilogramText(fields["kg"]), maxGrams);
        if (!grams) return Refuse(error, "kg must be " + LoadRange(maxGrams) + "; got " + Got(fields["kg"]));
        scale.load = GramsMass(*grams);
    }
    if (fields.contains("load")) {
        // Kilograms, or a text with its unit: "5.025 lb".
        const json& value = fields["load"];
        const std::string text = KilogramText(value);
        scale.load = WeightField(text, heaviest);
        if (!scale.load) return Refuse(error, WeightFieldRefusal("load", text, heaviest, Got(value)));
    }
    if (fields.contains("zero")) {
        // Compared as JSON, so 1, "true" and false are all refused.
        if (fields["zero"] != true) return Refuse(error, "zero must be true");
        scale.zero = true;
    }
    if (fields.contains("tare")) {
        const json& value = fields["tare"];
        // Only the booleans take or clear the tare. The number 0 isn't false here and goes on to
        // the preset branch.
        if (value == true) {
            scale.tare = ScaleChange::Tare::Take;
        } else if (value == false) {
            scale.tare = ScaleChange::Tare::Clear;
        } else {
            const auto tare = PresetTareField(KilogramText(value), Capacity(state), error);
            if (!tare) return std::nullopt;
            scale.tare = ScaleChange::Tare::Preset;
            scale.presetTare = *tare;
        }
    }
    if (fields.contains("piece_weight")) {
        // A weight to count pieces of; null or false to weigh again.
        const json& value = fields["piece_weight"];
        if (value.is_null() || value == false) {
            // Engages the field with an empty value, which asks for the piece weight to be
            // dropped. Leaving it unset, as when the field is absent, asks for no change.
            scale.pieceWeight.emplace();
        } else if (value.is_object()) {
            // {"sample": 10}: the net as it stands is ten pieces.
            const auto sample = value.find("sample");
            if (value.size() != 1 || sample == value.end() || !sample->is_number_integer())
                return Refuse(error, "piece_weight takes a weight, {\"sample\": N} or null");
            // SampledPieceWeight reads text, so the number 10 is passed as "10".
            const auto piece = SampledPieceWeight(sample->dump(), state, error);
            if (!piece) return std::nullopt;
            scale.pieceWeight = piece;
        } else {
            const auto piece = PieceWeightField(KilogramText(value), Capacity(state), error);
            if (!piece) return std::nullopt;
            scale.pieceWeight = piece;
        }
    }
    // Reached only when every field given was accepted. An empty object gets here too, as a change
    // with nothing set.
    return change;
}
