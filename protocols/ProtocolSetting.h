#pragma once

#include <string>
#include <string_view>
#include <vector>

// One setting a protocol offers to --set: its name, its default, what it
// takes and whether a manual settles the default.
struct ProtocolSetting {
    enum class Kind {
        Number,  // a whole number from `least` to `most`
        Choice,  // one of `choices`
        Text,    // 1 to `longest` printable ASCII characters
    };

    std::string name;
    std::string fallback;  // the default, as --set would give it
    Kind kind = Kind::Number;
    std::vector<std::string> choices;
    long long least = 0;
    long long most = 9'999'999;
    std::size_t longest = 40;
    bool unconfirmed = false;
    std::string help;

    bool Accepts(std::string_view value) const;
    // What it takes, for messages: "on or off", "a whole number of at least 10".
    std::string Takes() const;
};

// A whole number of digits alone, within the bounds; -1 for none.
long long SettingNumber(std::string_view text, long long least, long long most);
