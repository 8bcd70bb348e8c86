/*
 * Decides whether a text is a fit value for a setting and says in words what would be. The four
 * factories fill the fields their kind needs, then Accepts and Takes switch on the kind and read
 * those same fields, so a new kind needs a case in both. Values stay text; SettingNumber turns
 * digits into a number for the range check, and SettingValues::Number uses it too.
 */
#include "ProtocolSetting.h"

#include <algorithm>

long long SettingNumber(std::string_view text, long long least, long long most) {
    // Twelve digits make at most 999,999,999,999, which fits a long long, so the loop needs no
    // overflow check.
    if (text.empty() || text.size() > 12) return -1;
    long long value = 0;
    for (const char c : text) {
        // A sign, blank or decimal point is refused, which keeps -1 free to mean failure as long
        // as `least` isn't negative. Leading zeros pass: "0250" runs through 0, 2, 25 and 250.
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value < least || value > most ? -1 : value;
}

bool ProtocolSetting::Accepts(std::string_view value) const {
    switch (kind) {
    case Kind::Number: return SettingNumber(value, least, most) >= 0;
    case Kind::Choice: return std::find(choices.begin(), choices.end(), value) != choices.end();
    case Kind::Text:
        // Bytes above 0x7E fail whether char is signed or not: they are either negative, and so
        // below 0x20, or too large.
        return !value.empty() && value.size() <= longest &&
               std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    // Calling an empty std::function would throw, so a setting without a check accepts nothing.
    case Kind::Custom: return check && check(value);
    }
    return false;
}

// The fallback isn't tested against the bounds; the caller must pass one that fits.
ProtocolSetting ProtocolSetting::Number(std::string name, std::string fallback, long long least, long long most,
                                        bool unconfirmed, std::string help) {
    ProtocolSetting s;
    s.name = std::move(name), s.fallback = std::move(fallback), s.kind = Kind::Number;
    s.least = least, s.most = most, s.unconfirmed = unconfirmed, s.help = std::move(help);
    return s;
}

ProtocolSetting ProtocolSetting::Choice(std::string name, std::vector<std::string> choices, bool unconfirmed, std::string help) {
    ProtocolSetting s;
    // The default is copied before the list is moved, and the comma operator keeps that order. The
    // list must not be empty, or front() is undefined.
    s.name = std::move(name), s.fallback = choices.front(), s.kind = Kind::Choice, s.choices = std::move(choices);
    s.unconfirmed = unconfirmed, s.help = std::move(help);
    return s;
}

ProtocolSetting ProtocolSetting::Text(std::string name, std::string fallback, std::size_t longest, std::string help) {
    ProtocolSetting s;
    s.name = std::move(name), s.fallback = std::move(fallback), s.kind = Kind::Text, s.longest = longest;
    s.help = std::move(help);
    return s;
}

ProtocolSetting ProtocolSetting::Custom(std::string name, std::string fallback, std::function<bool(std::string_view)> check,
                                        std::string takes, bool unconfirmed, std::string help) {
    ProtocolSetting s;
    s.name = std::move(name), s.fallback = std::move(fallback), s.kind = Kind::Custom, s.check = std::move(check);
    s.takes = std::move(takes), s.unconfirmed = unconfirmed, s.help = std::move(help);
    return s;
}

std::string ProtocolSetting::Takes() const {
    switch (kind) {
    case Kind::Number:
        return least > 0 ? "a whole number of at least " + std::to_string(least) : "a whole number";
    case Kind::Choice: {
        std::string list;
        // The first choice is tested before the last, so a single one stands alone. Two give "on
        // or off", three "a, b or c".
        for (std::size_t i = 0; i < choices.size(); ++i)
            list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
        return list;
    }
    case Kind::Text: return "1 to " + std::to_string(longest) + " printable characters";
    case Kind::Custom: return takes;
    }
    return {};
}
