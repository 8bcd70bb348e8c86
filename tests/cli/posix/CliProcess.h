#pragma once

#include "ChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The program, its stderr captured, ended by SIGTERM when the test is done.
class Cli {
public:
    explicit Cli(std::vector<std::string> args) : FProcess(Argv(std::move(args)), true) {}
    ~Cli() {
        FProcess.Signal(SIGTERM);
        FProcess.Wait(std::chrono::seconds(5));
    }

    static std::vector<std::string> Argv(std::vector<std::string> args) {
        args.insert(args.begin(), SIMBALANZA_CLI);
        return args;
    }

    // Waits for "ready WHERE"; WHERE, or nothing when another line or none came.
    std::optional<std::string> Ready() {
        const auto line = FProcess.ReadLine(std::chrono::seconds(5));
        if (!line || line->rfind("ready ", 0) != 0) return std::nullopt;
        return line->substr(6);
    }
    // One command and its one answer line.
    std::string Command(const std::string& line) {
        FProcess.Send(line + "\n");
        return FProcess.ReadLine(std::chrono::seconds(5)).value_or("(no answer)");
    }
    std::optional<std::string> ErrorLine(std::chrono::milliseconds limit = std::chrono::seconds(5)) { return FProcess.ReadErrorLine(limit); }
    ChildProcess& Process() { return FProcess; }

private:
    ChildProcess FProcess;
};

// A path of the test's own in a fresh folder, gone afterwards.
class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/simbalanza-cli-test.XXXXXX";
        FDir = ::mkdtemp(pattern);
    }
    ~Scratch() { std::filesystem::remove_all(FDir); }
    std::string Path(const std::string& name) const { return FDir + "/" + name; }

private:
    std::string FDir;
};
