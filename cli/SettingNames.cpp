#include "SettingNames.h"

#include <chrono>
#include <functional>
#include <optional>

namespace {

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
    const char* shown;  // the default
    const char* takes;  // what else, for choices
    bool unconfirmed;
    std::function<bool(const std::string&, Tunables&)> set;
};

std::function<bool(const std::string&, Tunables&)> Number(int ScaleSettings::*field) {
    return [field](const std::string& text, Tunables& t) {
        const auto n = Count(text);
        if (n) t.scale.*field = *n;
        return n.has_value();
    };
}

template <typename Set>
std::function<bool(const std::string&, Tunables&)> Millis(Set set, int least = 0) {
    return [set, least](const std::string& text, Tunables& t) {
        const auto n = Count(text);
        if (!n || *n < least) return false;
        set(t, std::chrono::milliseconds(*n));
        return true;
    };
}

template <typename Set>
std::function<bool(const std::string&, Tunables&)> Choice(const char* yes, const char* no, Set set) {
    return [=](const std::string& text, Tunables& t) {
        if (text != yes && text != no) return false;
        set(t, text == yes);
        return true;
    };
}

// An identity text the balance quotes: printable ASCII of 1 to `longest` characters.
std::function<bool(const std::string&, Tunables&)> Identity(std::string SicsSettings::*field, std::size_t longest) {
    return [field, longest](const std::string& text, Tunables& t) {
        if (text.empty() || text.size() > longest) return false;
        for (const char c : text)
            if (c < 0x20 || c > 0x7E) return false;
        t.protocols.sics.*field = text;
        return true;
    };
}

// A stream faster than the link polls would only pile up.
constexpr int Interval = 10;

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
    {"sir-interval-ms", "100", nullptr, false, Millis([](Tunables& t, auto ms) { t.protocols.sics.streamInterval = ms; }, Interval)},
    {"sics-type", "SIMBALANZA", "1 to 40 printable characters", false, Identity(&SicsSettings::type, 40)},
    {"sics-version", "1.0.0", "1 to 40 printable characters", false, Identity(&SicsSettings::softwareVersion, 40)},
    {"sics-serial", "0123456789", "1 to 40 printable characters", false, Identity(&SicsSettings::serialNumber, 40)},
    {"sics-software-id", "00000000A", "1 to 40 printable characters", false, Identity(&SicsSettings::softwareId, 40)},
    {"sics-name", "SIMBALANZA", "1 to 20 printable characters", false, Identity(&SicsSettings::name, 20)},
    {"sics-model", "SIMBALANZA", "1 to 20 printable characters", false, Identity(&SicsSettings::model, 20)},
    {"sics-six1-a", "on", "on or off", true,
     Choice("on", "off", [](Tunables& t, bool on) { t.protocols.sics.six1Acknowledged = on; })},
    {"sics-six1-net-width", "10", "10 or 9", true,
     Choice("9", "10", [](Tunables& t, bool nine) { t.protocols.sics.six1NetWidth = nine ? 9 : 10; })},
    {"sma-repeat-ms", "200", nullptr, true, Millis([](Tunables& t, auto ms) { t.protocols.sma.repeatInterval = ms; }, Interval)},
    {"toledo-interval-ms", "100", nullptr, true, Millis([](Tunables& t, auto ms) { t.protocols.toledo.frameInterval = ms; }, Interval)},
    {"toledo-checksum", "on", "on or off", false, Choice("on", "off", [](Tunables& t, bool on) { t.protocols.toledo.checksum = on; })},
    {"toledo-tare", "on", "on or off", false, Choice("on", "off", [](Tunables& t, bool on) { t.protocols.toledo.tare = on; })},
    {"toledo-padding", "zeros", "zeros or spaces", false,
     Choice("spaces", "zeros", [](Tunables& t, bool spaces) { t.protocols.toledo.spacePadding = spaces; })},
    {"ecr8217-bit5", "net", "net or always", true,
     Choice("net", "always", [](Tunables& t, bool net) { t.protocols.ecr8217.bit5IsNet = net; })},
    {"ecr8217-width", "6", "6 or 5", false,
     Choice("5", "6", [](Tunables& t, bool five) { t.protocols.ecr8217.weightWidth = five ? 5 : 6; })},
    {"ecr8217-tare", "on", "on or off", false,
     Choice("on", "off", [](Tunables& t, bool on) { t.protocols.ecr8217.tareEnabled = on; })},
};

std::string Names() {
    std::string names;
    for (const Setting& s : Settings) names += (names.empty() ? "" : ", ") + std::string(s.name);
    return names;
}

}  // namespace

std::string ApplySetting(const std::string& assignment, Tunables& tunables) {
    const std::size_t equals = assignment.find('=');
    const std::string name = assignment.substr(0, equals);
    for (const Setting& s : Settings) {
        if (name != s.name) continue;
        if (equals == std::string::npos || !s.set(assignment.substr(equals + 1), tunables))
            return name + " takes " + (s.takes ? s.takes : "a whole number") +
                   (std::string(s.name).find("interval") != std::string::npos || std::string(s.name).find("repeat") != std::string::npos
                        ? " of at least 10"
                        : "");
        return {};
    }
    return "no setting " + name + "; the settings are " + Names();
}

std::string SettingsTable() {
    std::string table;
    for (const Setting& s : Settings)
        table += std::string("\n  ") + s.name + "=" + s.shown + (s.takes ? std::string(" (") + s.takes + ")" : "") +
                 (s.unconfirmed ? " unconfirmed" : "");
    return table;
}
