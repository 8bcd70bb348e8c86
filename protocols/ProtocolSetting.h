#pragma once

#include <functional>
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
        Custom,  // what `check` accepts, as `takes` says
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
    std::function<bool(std::string_view)> check;  // Custom
    std::string takes;                            // Custom

    // Each with its default; a Choice's default is its first choice.
    static ProtocolSetting Number(std::string name, std::string fallback, long long least, long long most, bool unconfirmed,
                                  std::string help);
    static ProtocolSetting Choice(std::string name, std::vector<std::string> choices, bool unconfirmed, std::string help);
    static ProtocolSetting Text(std::string name, std::string fallback, std::size_t longest, std::string help);
    static ProtocolSetting Custom(std::string name, std::string fallback, std::function<bool(std::string_view)> check,
                                  std::string takes, bool unconfirmed, std::string help);

    bool Accepts(std::string_view value) const;
    // What it takes, for messages: "on or off", "a whole number of at least 10".
    std::string Takes() const;
};

// A whole number of digits alone, within the bounds; -1 for none.
long long SettingNumber(std::string_view text, long long least, long long most);
