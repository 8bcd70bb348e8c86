#pragma once

#include "ProtocolSetting.h"

#include <cstdint>
#include <map>
#include <optional>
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

    // What a protocol's own random choices start from, so that a seed given
    // for the faults makes them repeatable too; nothing: from the system.
    std::optional<std::uint64_t> seed;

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
    std::optional<std::uint64_t> Seed() const { return FGiven.seed; }
    const std::vector<ProtocolSetting>& Declared() const { return FDeclared; }

private:
    const std::vector<ProtocolSetting>& FDeclared;
    const ProtocolSettings& FGiven;
};
