#include "SettingNames.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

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

// A Dialog setting of on or off.
std::function<bool(const std::string&, Tunables&)> DialogSwitch(bool DialogSettings::*field) {
    return Choice("on", "off", [field](Tunables& t, bool on) { t.protocols.dialog.*field = on; });
}

std::function<bool(const std::string&, Tunables&)> DialogCount(int DialogSettings::*field, int most) {
    return [field, most](const std::string& text, Tunables& t) {
        const auto n = Count(text);
        if (!n || *n > most) return false;
        t.protocols.dialog.*field = *n;
        return true;
    };
}

// "0x" and 1 to 8 hex digits.
std::optional<std::uint32_t> HexNumber(const std::string& text) {
    if (text.size() < 3 || text.size() > 10 || (text.rfind("0x", 0) != 0 && text.rfind("0X", 0) != 0))
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text.substr(2)) {
        const int nibble = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (nibble < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(nibble);
    }
    return value;
}

// One of a few names, each standing for a value of a Dialog setting.
template <typename T>
std::function<bool(const std::string&, Tunables&)> Named(T DialogSettings::*field,
                                                         std::vector<std::pair<std::string, T>> names) {
    return [field, names](const std::string& text, Tunables& t) {
        for (const auto& [name, value] : names)
            if (text == name) {
                t.protocols.dialog.*field = value;
                return true;
            }
        return false;
    };
}

// motion, zero, or change:<n>d.
bool SetRearm(const std::string& text, Tunables& t) {
    DialogSettings& dialog = t.protocols.dialog;
    if (text == "motion") dialog.rearm = DialogSettings::Rearm::Motion;
    else if (text == "zero") dialog.rearm = DialogSettings::Rearm::Zero;
    else if (text.rfind("change:", 0) == 0 && text.size() > 8 && text.back() == 'd') {
        const auto n = Count(text.substr(7, text.size() - 8));
        if (!n || *n < 1) return false;
        dialog.rearm = DialogSettings::Rearm::Change;
        dialog.rearmDivisions = *n;
    } else {
        return false;
    }
    return true;
}

// The user's secret: checked, kept, never repeated in a message.
bool SetPolynomial(const std::string& text, Tunables& t) {
    const auto value = HexNumber(text);
    if (!value || !ValidPolynomial(*value)) return false;
    t.protocols.dialog.polynomial = *value;
    return true;
}

bool SetZ(const std::string& text, Tunables& t) {
    if (text == "random") {
        t.protocols.dialog.fixedZ.reset();
        return true;
    }
    const auto value = HexNumber(text);
    if (!value || *value > 0xFF || text.size() != 4) return false;
    t.protocols.dialog.fixedZ = static_cast<std::uint8_t>(*value);
    return true;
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
    {"dialog-variant", "06", "06, 02 or 04; the line follows: 9600, 2400, 4800 7O1", false,
     Named(&DialogSettings::variant, {{"06", DialogSettings::Variant::Dialog06}, {"02", DialogSettings::Variant::Dialog02},
                                      {"04", DialogSettings::Variant::Dialog04}})},
    {"dialog-min-weight", "on", "on or off", false, DialogSwitch(&DialogSettings::enforceMinWeight)},
    {"dialog-min-weight-d", "20", "a whole number from 1 to 100000", true, DialogCount(&DialogSettings::minWeightDivisions, 100000)},
    {"dialog-tare", "on", "on or off", false, DialogSwitch(&DialogSettings::honourTare)},
    {"dialog-rearm", "motion", "motion, change:<n>d or zero", true, SetRearm},
    {"dialog-rounding", "half-up", "half-up, half-even or down", true,
     Named(&DialogSettings::rounding, {{"half-up", PriceRounding::HalfUp}, {"half-even", PriceRounding::HalfEven},
                                       {"down", PriceRounding::Down}})},
    {"dialog-overflow-status", "33", "33, 32 or 22", true,
     Named(&DialogSettings::priceOverflowStatus, {{"33", DialogStatus::PriceOverflow}, {"32", DialogStatus::Overload},
                                                  {"22", DialogStatus::NoResult}})},
    {"dialog-zero-price", "off", "on or off", true, DialogSwitch(&DialogSettings::acceptZeroPrice)},
    {"dialog-record-replaces", "on", "on or off", true, DialogSwitch(&DialogSettings::recordReplacesArticle)},
    {"dialog-keep-article", "on", "on or off", true, DialogSwitch(&DialogSettings::keepArticleAfterResult)},
    {"dialog-refuse-negative", "on", "on or off", false, DialogSwitch(&DialogSettings::refuseRecordWhenNegative)},
    {"dialog-currency-decimals", "2", "a whole number from 0 to 6", true, DialogCount(&DialogSettings::currencyDecimals, 6)},
    {"dialog-frame-timeout-ms", "500", nullptr, true,
     Millis([](Tunables& t, auto ms) { t.protocols.dialog.frameTimeout = ms; }, 1)},
    {"dialog06-on-power-up", "on", "on or off", false, DialogSwitch(&DialogSettings::checkOnPowerUp)},
    {"dialog06-every", "50", "a whole number of results, 0 for never", false, DialogCount(&DialogSettings::checkEvery, 1000000)},
    {"dialog06-after-error", "on", "on or off", true, DialogSwitch(&DialogSettings::checkAfterError)},
    {"dialog06-check", "on", "on or off; on checks the values with a polynomial, else the form", true,
     DialogSwitch(&DialogSettings::checkChecksums)},
    {"dialog06-polynomial", "none", "0x and hex digits, a generator of degree 1 to 16 with its leading term", false,
     SetPolynomial},
    {"dialog06-kw", "crc", "crc or plain", true,
     Choice("plain", "crc", [](Tunables& t, bool plain) {
         t.protocols.dialog.checkWordForm = plain ? CheckWordForm::Plain : CheckWordForm::Crc;
     })},
    {"dialog06-z", "random", "random or 0x00 to 0xFF", true, SetZ},
    {"dialog06-z-digits", "hex", "hex or 0x30+n", true,
     Choice("hex", "0x30+n", [](Tunables& t, bool hex) { t.protocols.dialog.zHexDigits = hex; })},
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
