#pragma once

#include "Commands.h"
#include "RuntimeState.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// One step of a scenario file: at a time after "ready", a command line.
struct ScenarioStep {
    std::chrono::milliseconds at{0};
    int line = 0;          // in the file, for messages
    std::string command;   // as standard input takes it
    Command::Kind kind = Command::Kind::Change;
};

struct Scenario {
    std::string file;
    std::vector<ScenarioStep> steps;
    bool faults = false;  // some step is a fault command
};

// Reads `file` ("1.5 load 1.250" a line; blank lines and "#" comments
// skipped) and plays it in advance on a copy of `start`, so that every step
// is known to apply. Nothing, with `error` as "FILE:LINE: reason", otherwise.
std::optional<Scenario> LoadScenario(const std::string& file, RuntimeState start, std::string& error);
// The same for a file's `content` already read, named `file` in messages.
std::optional<Scenario> ReadScenario(const std::string& file, const std::string& content, RuntimeState start,
                                     std::string& error);
