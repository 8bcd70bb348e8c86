#include "ProtocolSetting.h"

#include <algorithm>

long long SettingNumber(std::string_view text, long long least, long long most) {
    if (text.empty() || text.size() > 12) return -1;
    long long value = 0;
    for (const char c : text) {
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
        return !value.empty() && value.size() <= longest &&
               std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    }
    return false;
}

std::string ProtocolSetting::Takes() const {
    switch (kind) {
    case Kind::Number:
        return least > 0 ? "a whole number of at least " + std::to_string(least) : "a whole number";
    case Kind::Choice: {
        std::string list;
        for (std::size_t i = 0; i < choices.size(); ++i)
            list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
        return list;
    }
    case Kind::Text: return "1 to " + std::to_string(longest) + " printable characters";
    }
    return {};
}
