#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

// An X server of its own, which the test may kill as a session that drops.
class XServer {
public:
    // Xvfb resets when its last client leaves unless told not to; a test
    // that puts a resetting display of its own in front wants one that doesn't.
    enum class Resets { WhenTheLastClientLeaves, Never };
    explicit XServer(Resets resets = Resets::WhenTheLastClientLeaves) : FProcess(Command(resets)) {
        if (auto number = FProcess.ReadLine(std::chrono::seconds(10))) FName = ":" + *number;
    }
    ~XServer() { Kill(); }
    // ":N"; empty when it didn't start.
    const std::string& Name() const { return FName; }
    void Kill() { FProcess.Signal(SIGKILL); }

private:
    static std::vector<std::string> Command(Resets resets) {
        std::vector<std::string> command{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten",
                                         "tcp"};
        if (resets == Resets::Never) command.push_back("-noreset");
        return command;
    }

    ChildProcess FProcess;
    std::string FName;
};
