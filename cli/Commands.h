#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// The command language of standard input and scenario files, one command a
// line: "load 1.250", "tare", "protocol sics", "status", "quit", ...
struct Command {
    enum class Kind { Change, Status, Start, Stop, Quit };

    Kind kind = Kind::Change;
    // For Change: the fields, as the control interface's PUT /state takes them.
    nlohmann::json change;
};

// The commands, for messages.
extern const char* const CommandList;

// One line as a command; nothing, with `error` saying what is wrong, when it
// is none. A load is checked against `maxGrams`, the rest when applied.
std::optional<Command> ParseCommand(const std::string& line, int maxGrams, std::string& error);
