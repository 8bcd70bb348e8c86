#pragma once

#include "FaultCommand.h"
#include "RuntimeChange.h"
#include "RuntimeState.h"

#include <optional>
#include <string>

// The command language of standard input and scenario files, one command a
// line: "load 1.250", "load 5.025 lb", "tare", "key tare", "protocol sics",
// "status", "quit", ... and the fault commands: "delay 50", "drop next 3",
// "unplug 1.5", ...
struct Command {
    enum class Kind { Change, Key, Status, Start, Stop, Quit, Fault };

    Kind kind = Kind::Change;
    RuntimeChange change;  // for Change
    Key key = Key::Tare;   // for Key
    bool held = false;     // for Key: held about 2 s
    FaultCommand fault;    // for Fault

    // A command of `kind` with the rest left as it starts.
    static Command Of(Kind kind) {
        Command command;
        command.kind = kind;
        return command;
    }
};

// The commands, for messages.
extern const std::string CommandList;

// One line as a command for a scale in `state`; nothing, with `error` saying
// what is wrong, when it is none. What depends on the moment (a load beyond
// the range, a zero too far away) is left to the change itself.
std::optional<Command> ParseCommand(const std::string& line, const RuntimeState& state, std::string& error);
