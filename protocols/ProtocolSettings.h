#pragma once

#include "ProtocolSetting.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The values the user gave protocols' settings, by name; a setting without
// one keeps its default. Kept together so that a switch of protocol keeps
// what the user set.
class ProtocolSettings {
public:
    // `value` must be one the setting of `name` accepts.
    void Set(const std::string& name, const std::string& value) { FValues[name] = value; }
    // The value given for `name`; null for none.
    const std::string* Find(std::string_view name) const;

    friend bool operator==(const ProtocolSettings&, const ProtocolSettings&) = default;

private:
    std::map<std::string, std::string, std::less<>> FValues;
};

// One protocol's settings as it is made: each value given, else its default.
class SettingValues {
public:
    SettingValues(const std::vector<ProtocolSetting>& declared, const ProtocolSettings& given)
        : FDeclared(declared), FGiven(given) {}

    // The text of `name`, which the protocol must declare.
    const std::string& Text(std::string_view name) const;
    long long Number(std::string_view name) const;
    bool Is(std::string_view name, std::string_view choice) const { return Text(name) == choice; }
    const std::vector<ProtocolSetting>& Declared() const { return FDeclared; }

private:
    const std::vector<ProtocolSetting>& FDeclared;
    const ProtocolSettings& FGiven;
};
