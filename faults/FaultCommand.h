#pragma once

#include "FaultSettings.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A change of the fault settings: the fields given, each already checked, so
// that applying it cannot fail half way.
struct FaultChange {
    std::optional<int> delayMs;
    std::optional<int> jitterMs;
    std::optional<bool> pace;
    std::optional<double> drop;
    std::optional<std::uint64_t> dropNext;
    std::optional<double> garble;
    std::optional<double> truncate;
    std::optional<int> noiseDivisions;

    FaultSettings AppliedTo(FaultSettings settings) const;
};

// One fault command from standard input or a scenario: a change of the
// settings, or something that happens now.
struct FaultCommand {
    enum class Kind {
        Change,    // delay, pace, drop, garble, truncate, noise
        Garbage,   // `count` random bytes to the host now
        Unplug,    // the line goes away, for `seconds` or until Plug
        Plug,
        PowerOff,
        PowerOn,
        Clear,     // a perfect scale again: plugged, powered, no faults
    };

    Kind kind = Kind::Change;
    FaultChange change;
    std::size_t count = 0;
    std::optional<double> seconds;

    static constexpr std::size_t MostGarbage = 65536;
    static constexpr double MostUnplugSeconds = 86400;
};

// The words the fault commands start with, for telling them from the
// scale's own commands.
bool IsFaultCommand(std::string_view firstWord);
// The commands, for messages and --help.
extern const char* const FaultCommandList;

// "delay 50 10", "drop next 3", "unplug 1.5", "power off", "faults clear"...
// Nothing, with `error` saying what is wrong, when the line is none.
std::optional<FaultCommand> ParseFaultCommand(std::string_view line, std::string& error);

// PUT /faults: an object of delay_ms, jitter_ms, pace, drop, drop_next,
// garble, truncate and noise_d, any of them; all valid or nothing.
std::optional<FaultChange> ParseFaultFields(const nlohmann::json& fields, std::string& error);
// POST /unplug: {"seconds": S}, or an empty object for "until plugged".
std::optional<FaultCommand> ParseUnplugBody(const nlohmann::json& body, std::string& error);

// --set NAME=VALUE for the fault settings: delay-ms, jitter-ms, pace,
// drop, drop-next, garble, truncate, noise-d. Empty when `name` is none of them (the
// caller tries its own); else the error, or "" with `change` filled.
std::optional<std::string> ApplyFaultSetting(std::string_view name, std::string_view value, FaultChange& change);
// "delay-ms, jitter-ms, ...", for messages.
std::string FaultSettingNames();
// "  name=default (what it takes)" lines for --help.
std::string FaultSettingsTable();

// The settings as GET /state shows them, with the field names of PUT /faults.
nlohmann::json FaultFields(const FaultSettings& settings);
