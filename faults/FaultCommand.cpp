/*
 * Reads fault settings and fault commands from text and JSON into FaultChange and FaultCommand,
 * and writes settings back out. The Fields table ties a setting's names to its kind and its
 * setter; TextValue and JsonValue check a value against the kind and pass it on as a double, which
 * the setter stores. Commands that set something go through the same table, while garbage, unplug,
 * plug, power and faults clear give a FaultCommand of their own kind. Nothing here acts on a
 * fault: parsers return a result, or nothing and a message.
 */
#include "FaultCommand.h"

#include "Thousandths.h"
#include "WholeNumber.h"
#include "Words.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

const char* const FaultCommandList =
    "delay MS [JITTER_MS], pace on|off, drop P, drop next N, garble P, truncate P, noise D, garbage N, "
    "unplug [SECONDS], plug, power on|off, faults clear";

namespace {

// The kind decides how a value is read, its range and the wording of its refusal. A new kind needs
// a case in TextValue, JsonValue and Takes, and in Most if it is a whole number.
enum class Type { Ms, Probability, Switch, Divisions, Count };

// One setting by its three names: --set, PUT /faults and the field it sets.
struct Field {
    const char* setName;
    const char* jsonName;
    Type type;
    // Takes a double for every kind, a switch being 0 or 1, so one signature fits all rows. It
    // checks nothing: the value must have passed TextValue or JsonValue.
    void (*set)(FaultChange&, double);
};

// The order here is the order of the names in messages and in the settings table. A row is enough
// for ApplyFaultSetting and ParseFaultFields; FaultChange::AppliedTo, FaultFields and the command
// words list the settings themselves and must be extended by hand.
const Field Fields[] = {
    {"delay-ms", "delay_ms", Type::Ms, [](FaultChange& c, double v) { c.delayMs = static_cast<int>(v); }},
    {"jitter-ms", "jitter_ms", Type::Ms, [](FaultChange& c, double v) { c.jitterMs = static_cast<int>(v); }},
    {"pace", "pace", Type::Switch, [](FaultChange& c, double v) { c.pace = v != 0; }},
    {"drop", "drop", Type::Probability, [](FaultChange& c, double v) { c.drop = v; }},
    {"garble", "garble", Type::Probability, [](FaultChange& c, double v) { c.garble = v; }},
    {"truncate", "truncate", Type::Probability, [](FaultChange& c, double v) { c.truncate = v; }},
    {"noise-d", "noise_d", Type::Divisions, [](FaultChange& c, double v) { c.noiseDivisions = static_cast<int>(v); }},
    {"drop-next", "drop_next", Type::Count, [](FaultChange& c, double v) { c.dropNext = static_cast<std::uint64_t>(v); }},
};

// Asked only for the whole-number kinds; probabilities and switches have their own checks.
std::uint64_t Most(Type type) {
    switch (type) {
    case Type::Ms: return FaultSettings::MostMs;
    case Type::Divisions: return FaultSettings::MostNoiseDivisions;
    case Type::Count: return FaultSettings::MostDropNext;
    default: return 1;
    }
}

// Worded to follow "NAME takes ".
std::string Takes(Type type) {
    switch (type) {
    case Type::Ms: return "a whole number of milliseconds from 0 to " + std::to_string(FaultSettings::MostMs);
    case Type::Probability: return "a probability from 0 to 1";
    case Type::Switch: return "on or off";
    case Type::Divisions:
        return "a whole number of divisions from 0 to " + std::to_string(FaultSettings::MostNoiseDivisions);
    case Type::Count: return "a whole number of replies from 0 to " + std::to_string(FaultSettings::MostDropNext);
    }
    return {};
}

std::optional<std::uint64_t> Whole(std::string_view text, std::uint64_t most) { return ParseWholeNumber(text, most); }

// A plain decimal ("0.25", "1", "1.5"): no sign, exponent, "nan" or "inf".
std::optional<double> Decimal(std::string_view text) {
    // The characters are checked first because from_chars alone would also take a minus sign,
    // "nan" or "inf".
    if (text.empty() || text.size() > 32) return std::nullopt;
    for (const char c : text)
        if ((c < '0' || c > '9') && c != '.') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The end must be reached: "1.2.3" passes the character check, but reading stops at the second
    // point.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Nothing means that the text doesn't suit the kind; the caller words the message with Takes.
std::optional<double> TextValue(Type type, std::string_view text) {
    switch (type) {
    case Type::Ms:
    case Type::Divisions:
    case Type::Count:
        if (const auto n = Whole(text, Most(type))) return static_cast<double>(*n);
        return std::nullopt;
    case Type::Probability:
        // Needs no lower bound, as Decimal takes no sign. "1.5" is a valid decimal and is refused
        // here.
        if (const auto p = Decimal(text); p && *p <= 1) return *p;
        return std::nullopt;
    case Type::Switch:
        if (text == "on") return 1;
        if (text == "off") return 0;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> JsonValue(Type type, const nlohmann::json& value) {
    switch (type) {
    case Type::Ms:
    case Type::Divisions:
    case Type::Count: {
        // Goes by how the number was written: 5 is an integer, 5.0 is not and is refused.
        if (!value.is_number_integer()) return std::nullopt;
        // An unsigned value beyond the signed range turns negative here, 18446744073709551615 into
        // -1, and so fails the check below.
        const std::int64_t n = value.get<std::int64_t>();
        if (n >= 0 && static_cast<std::uint64_t>(n) <= Most(type)) return static_cast<double>(n);
        return std::nullopt;
    }
    case Type::Probability: {
        if (!value.is_number()) return std::nullopt;
        const double p = value.get<double>();
        // -0.0 is 0: shown as it was sent, it would read as a negative chance.
        if (std::isfinite(p) && p >= 0 && p <= 1) return p == 0 ? 0.0 : p;
        return std::nullopt;
    }
    case Type::Switch:
        if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
        return std::nullopt;
    }
    return std::nullopt;
}

// Seconds as the scenario's times are written, above 0 and at most a day.
std::optional<double> Seconds(std::string_view text) {
    // Read in thousandths, so the limit and the zero test are exact: "2.5" becomes 2500 and
    // returns as 2.5, while "0.000" is refused.
    const auto ms = ParseThousandths(text, static_cast<long long>(FaultCommand::MostUnplugSeconds * 1000));
    if (!ms || *ms == 0) return std::nullopt;
    return static_cast<double>(*ms) / 1000;
}

const std::string SecondsTaken = "seconds above 0 and at most " +
                                 std::to_string(static_cast<int>(FaultCommand::MostUnplugSeconds)) +
                                 ", at most three decimals";

// Lets a parser store its message and return nothing in one statement. T can't be deduced from the
// arguments, so callers name it.
template <typename T>
std::optional<T> Fail(std::string& error, std::string why) {
    error = std::move(why);
    return std::nullopt;
}

// Leaves the command's kind at its default; Happening is the counterpart for commands that change
// no setting.
FaultCommand Changing(const Field& field, double value) {
    FaultCommand command;
    field.set(command.change, value);
    return command;
}

FaultCommand Happening(FaultCommand::Kind kind) {
    FaultCommand command;
    command.kind = kind;
    return command;
}

// The name must be a setName from the table: any other gets the first row, delay-ms.
const Field& FieldNamed(std::string_view setName) {
    for (const Field& f : Fields)
        if (setName == f.setName) return f;
    return Fields[0];
}

}  // namespace

// Settings the change doesn't mention keep the value they had in `s`, so a change of drop alone
// leaves a delay in force.
FaultSettings FaultChange::AppliedTo(FaultSettings s) const {
    if (delayMs) s.delayMs = *delayMs;
    if (jitterMs) s.jitterMs = *jitterMs;
    // Tests whether pace was given, not whether it is on; "pace off" holds false and must still be
    // applied. The same goes for a 0 in the other fields.
    if (pace) s.pace = *pace;
    if (drop) s.drop = *drop;
    if (dropNext) s.dropNext = *dropNext;
    if (garble) s.garble = *garble;
    if (truncate) s.truncate = *truncate;
    if (noiseDivisions) s.noiseDivisions = *noiseDivisions;
    return s;
}

// Looks at the first word alone, so a line with bad arguments still counts as a fault command.
// ParseFaultCommand takes whatever none of its branches matched to be "faults", so a word added
// here needs a branch there.
bool IsFaultCommand(std::string_view word) {
    for (const char* name : {"delay", "pace", "drop", "garble", "truncate", "noise", "garbage", "unplug", "plug",
                             "power", "faults"})
        if (word == name) return true;
    return false;
}

// Returns nothing and sets `error` when the line is no fault command or its arguments are wrong;
// on success `error` is left as it was.
std::optional<FaultCommand> ParseFaultCommand(std::string_view line, std::string& error) {
    const auto words = SplitWords(line);
    if (words.empty() || !IsFaultCommand(words[0]))
        return Fail<FaultCommand>(error, std::string("no fault command; they are ") + FaultCommandList);
    const std::string_view command = words[0];
    const std::size_t arguments = words.size() - 1;
    const std::string name(command);

    if (command == "delay") {
        if (arguments < 1 || arguments > 2) return Fail<FaultCommand>(error, "delay takes MS [JITTER_MS]");
        const Field& ms = FieldNamed("delay-ms");
        const auto delay = TextValue(Type::Ms, words[1]);
        // Without a second number the jitter is set to 0 rather than left alone: "delay 200" after
        // "delay 100 50" gives 200 ms and no jitter.
        const auto jitter = arguments == 2 ? TextValue(Type::Ms, words[2]) : std::optional<double>(0);
        if (!delay || !jitter) return Fail<FaultCommand>(error, "delay takes " + Takes(Type::Ms) + ", twice at most");
        FaultCommand c = Changing(ms, *delay);
        FieldNamed("jitter-ms").set(c.change, *jitter);
        return c;
    }
    // Must come before the one-value commands, where "next" would be read as a probability and
    // refused.
    if (command == "drop" && arguments >= 1 && words[1] == "next") {
        const Field& next = FieldNamed("drop-next");
        const auto n = arguments == 2 ? TextValue(next.type, words[2]) : std::nullopt;
        if (!n) return Fail<FaultCommand>(error, "drop next takes " + Takes(next.type));
        return Changing(next, *n);
    }
    // Commands with exactly one value, each beside the setting it changes; the two names differ
    // only for noise.
    const struct {
        const char* word;
        const char* field;
    } single[] = {{"pace", "pace"}, {"drop", "drop"}, {"garble", "garble"}, {"truncate", "truncate"}, {"noise", "noise-d"}};
    for (const auto& s : single) {
        if (command != s.word) continue;
        const Field& field = FieldNamed(s.field);
        // A missing value, an extra one and a bad one all end up empty and get the same message.
        const auto value = arguments == 1 ? TextValue(field.type, words[1]) : std::nullopt;
        if (!value)
            return Fail<FaultCommand>(error, name + " takes " + Takes(field.type) +
                                                 (command == "drop" ? ", or next N" : ""));
        return Changing(field, *value);
    }
    if (command == "garbage") {
        const auto n = arguments == 1 ? Whole(words[1], FaultCommand::MostGarbage) : std::nullopt;
        // Whole accepts 0, which is ruled out here.
        if (!n || *n == 0)
            return Fail<FaultCommand>(error, "garbage takes a number of bytes from 1 to " +
                                                 std::to_string(FaultCommand::MostGarbage));
        FaultCommand c = Happening(FaultCommand::Kind::Garbage);
        c.count = static_cast<std::size_t>(*n);
        return c;
    }
    if (command == "unplug") {
        FaultCommand c = Happening(FaultCommand::Kind::Unplug);
        // No duration: the line stays unplugged until a plug command.
        if (arguments == 0) return c;
        if (arguments == 1) c.seconds = Seconds(words[1]);
        // Also catches two or more arguments, since `seconds` is then never filled.
        if (!c.seconds) return Fail<FaultCommand>(error, "unplug takes nothing (until plug) or " + SecondsTaken);
        return c;
    }
    if (command == "power") {
        if (arguments == 1 && words[1] == "on") return Happening(FaultCommand::Kind::PowerOn);
        if (arguments == 1 && words[1] == "off") return Happening(FaultCommand::Kind::PowerOff);
        return Fail<FaultCommand>(error, "power takes on or off");
    }
    if (command == "plug") {
        if (arguments != 0) return Fail<FaultCommand>(error, "plug takes no value");
        return Happening(FaultCommand::Kind::Plug);
    }
    // faults
    if (arguments != 1 || words[1] != "clear") return Fail<FaultCommand>(error, "faults takes clear");
    return Happening(FaultCommand::Kind::Clear);
}

// All or nothing: one unknown name or bad value returns no change at all, even if earlier fields
// were fine. An empty object gives a change that alters nothing.
std::optional<FaultChange> ParseFaultFields(const nlohmann::json& fields, std::string& error) {
    if (!fields.is_object()) return Fail<FaultChange>(error, "the faults must be a JSON object");
    FaultChange change;
    for (const auto& [name, value] : fields.items()) {
        const Field* field = nullptr;
        for (const Field& f : Fields)
            if (name == f.jsonName) field = &f;
        if (!field) {
            std::string names;
            for (const Field& f : Fields) names += (names.empty() ? "" : ", ") + std::string(f.jsonName);
            return Fail<FaultChange>(error, "no fault field \"" + name + "\"; the fields are " + names);
        }
        // A switch is a JSON boolean here, not the "on" or "off" that Takes speaks of.
        const std::string takes = field->type == Type::Switch ? "true or false" : Takes(field->type);
        const auto v = JsonValue(field->type, value);
        if (!v) return Fail<FaultChange>(error, name + " takes " + takes);
        field->set(change, *v);
    }
    return change;
}

// An empty object means unplugged until plug, like the bare command. Once "seconds" is present it
// must hold a usable number; null is refused.
std::optional<FaultCommand> ParseUnplugBody(const nlohmann::json& body, std::string& error) {
    if (!body.is_object()) return Fail<FaultCommand>(error, "the body must be a JSON object");
    FaultCommand c = Happening(FaultCommand::Kind::Unplug);
    for (const auto& [name, value] : body.items()) {
        if (name != "seconds") return Fail<FaultCommand>(error, "no field \"" + name + "\"; the one field is seconds");
        // A number as its own shortest text, read as the command's is.
        c.seconds = value.is_number() ? Seconds(value.dump()) : std::nullopt;
        if (!c.seconds) return Fail<FaultCommand>(error, "seconds takes " + SecondsTaken);
    }
    return c;
}

// Three outcomes: nothing when no setting has that name, an empty string when the value was stored
// in `change`, otherwise the message saying what the setting takes. `change` is touched only in
// the second.
std::optional<std::string> ApplyFaultSetting(std::string_view name, std::string_view value, FaultChange& change) {
    for (const Field& f : Fields) {
        if (name != f.setName) continue;
        const auto v = TextValue(f.type, value);
        if (!v) return std::string(name) + " takes " + Takes(f.type);
        f.set(change, *v);
        return std::string();
    }
    return std::nullopt;
}

std::string FaultSettingNames() {
    std::string names;
    for (const Field& f : Fields) names += (names.empty() ? "" : ", ") + std::string(f.setName);
    return names;
}

// Each row begins with its line break, so the table can directly follow a heading. The value after
// "=" depends on the kind alone and isn't read from FaultSettings.
std::string FaultSettingsTable() {
    std::string table;
    for (const Field& f : Fields)
        table += std::string("\n  ") + f.setName + "=" + (f.type == Type::Switch ? "off" : "0") + " (" + Takes(f.type) + ")";
    return table;
}

// The keys must match the jsonName entries in Fields, so that what is shown here can be sent back
// through ParseFaultFields.
nlohmann::json FaultFields(const FaultSettings& s) {
    return {{"delay_ms", s.delayMs}, {"jitter_ms", s.jitterMs},    {"pace", s.pace},
            {"drop", s.drop},        {"drop_next", s.dropNext},    {"garble", s.garble},
            {"truncate", s.truncate}, {"noise_d", s.noiseDivisions}};
}
