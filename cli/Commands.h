#pragma once

#include "FaultCommand.h"
#include "RuntimeChange.h"
#include "RuntimeState.h"

#include <optional>
#include <string>

// The command language of standard input and scenario files, one command a
// line: "load 1.250", "tare", "protocol sics", "status", "quit", ... and
// the fault commands: "delay 50", "drop next 3", "unplug 1.5", ...
struct Command {
    enum class Kind { Change, Status, Start, Stop, Quit, Fault };

    Kind kind = Kind::Change;
    RuntimeChange change;  // for Change
    FaultCommand fault;    // for Fault
};

// The commands, for messages.
extern const char* const CommandList;

// One line as a command for a scale in `state`; nothing, with `error` saying
// what is wrong, when it is none. What depends on the moment (a load beyond
// the range, a zero too far away) is left to the change itself.
std::optional<Command> ParseCommand(const std::string& line, const RuntimeState& state, std::string& error);
