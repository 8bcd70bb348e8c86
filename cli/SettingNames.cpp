/*
 * Turns NAME=VALUE texts into tunable values and lists the names for help and error messages.
 * Names come from two places: the table here, whose setters write straight into the scale
 * settings, and the protocols' own entries, whose values are kept as text. ApplySetting searches
 * the table here first, so a protocol setting of the same name would not be reached.
 */
#include "SettingNames.h"

#include "ProtocolNames.h"

#include <chrono>
#include <functional>
#include <optional>

namespace {

// Takes digits alone: "250" builds up as 2, 25, 250, while "", "-1" and "1.5" are refused. Seven
// digits at most keeps the value to 9999999, so the sum can't overflow an int.
std::optional<int> Count(const std::string& text) {
    if (text.empty() || text.size() > 7) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

struct Setting {
    const char* name;
    // Text for the help only; nothing is set from it. A default changed in ScaleSettings must be
    // changed here too.
    const char* shown;  // the default
    // Null means the setting takes a whole number, which is also how the messages put it.
    const char* takes;  // what else, for choices
    bool unconfirmed;
    // Returns false, with the tunables untouched, when the text isn't acceptable.
    std::function<bool(const std::string&, Tunables&)> set;
};

// The member pointer lets one setter serve any int field of ScaleSettings; zero is accepted.
std::function<bool(const std::string&, Tunables&)> Number(int ScaleSettings::*field) {
    return [field](const std::string& text, Tunables& t) {
        const auto n = Count(text);
        if (n) t.scale.*field = *n;
        return n.has_value();
    };
}

// `least` is the smallest value accepted, in milliseconds; at 0 a wait can be turned down to
// nothing.
template <typename Set>
std::function<bool(const std::string&, Tunables&)> Millis(Set set, int least = 0) {
    return [set, least](const std::string& text, Tunables& t) {
        const auto n = Count(text);
        if (!n || *n < least) return false;
        set(t, std::chrono::milliseconds(*n));
        return true;
    };
}

// The names carry the unit: 19 per mille of zero range is 1.9 percent, and 25 hundredths is a
// quarter of a division. The order here is the order in the help and in the list of names.
const Setting Settings[] = {
    {"overload-d", "9", nullptr, false, Number(&ScaleSettings::overloadDivisions)},
    {"underload-d", "20", nullptr, true, Number(&ScaleSettings::underloadDivisions)},
    {"centre-of-zero-hundredths-d", "25", nullptr, false, Number(&ScaleSettings::centreOfZeroHundredths)},
    {"zero-range-permille", "19", nullptr, false, Number(&ScaleSettings::zeroRangeTenthsOfPercent)},
    {"motion-band-d", "1", nullptr, false, Number(&ScaleSettings::motionBandDivisions)},
    {"large-change-d", "1000", nullptr, false, Number(&ScaleSettings::largeChangeDivisions)},
    {"settle-ms", "1500", nullptr, false, Millis([](Tunables& t, auto ms) { t.scale.settleTime = ms; })},
    {"settle-large-ms", "2000", nullptr, false, Millis([](Tunables& t, auto ms) { t.scale.settleTimeLarge = ms; })},
    {"stability-timeout-ms", "3000", nullptr, true, Millis([](Tunables& t, auto ms) { t.scale.stabilityTimeout = ms; })},
};

std::string Names() {
    std::string names;
    for (const Setting& s : Settings) names += (names.empty() ? "" : ", ") + std::string(s.name);
    for (const ProtocolEntry& entry : Protocols())
        for (const ProtocolSetting& s : entry.settings) names += ", " + s.name;
    return names;
}

}  // namespace

std::string ApplySetting(const std::string& assignment, Tunables& tunables) {
    // Without an '=' this is npos and the name is the whole text, so "settle-ms" alone is answered
    // with what it takes. The npos tests below must come before the value is cut out: npos + 1
    // wraps to 0 and would give the name as the value.
    const std::size_t equals = assignment.find('=');
    const std::string name = assignment.substr(0, equals);
    for (const Setting& s : Settings) {
        if (name != s.name) continue;
        if (equals == std::string::npos || !s.set(assignment.substr(equals + 1), tunables))
            return name + " takes " + (s.takes ? s.takes : "a whole number");
        return {};
    }
    if (const ProtocolSetting* s = FindProtocolSetting(name)) {
        const std::string value = equals == std::string::npos ? std::string() : assignment.substr(equals + 1);
        if (equals == std::string::npos || !s->Accepts(value)) return name + " takes " + s->Takes();
        tunables.protocols.Set(name, value);
        return {};
    }
    return "no setting " + name + "; the settings are " + Names();
}

// Each entry begins with its line break instead of ending with one, so the table can follow a
// heading directly and leaves no blank line after it.
std::string SettingsTable() {
    std::string table;
    for (const Setting& s : Settings)
        table += std::string("\n  ") + s.name + "=" + s.shown + (s.takes ? std::string(" (") + s.takes + ")" : "") +
                 (s.unconfirmed ? " unconfirmed" : "");
    for (const ProtocolEntry& entry : Protocols())
        for (const ProtocolSetting& s : entry.settings)
            table += "\n  " + s.name + "=" + s.fallback +
                     (s.kind == ProtocolSetting::Kind::Number ? std::string() : " (" + s.Takes() + ")") +
                     (s.unconfirmed ? " unconfirmed" : "");
    return table;
}
