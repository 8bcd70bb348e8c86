#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <string>

// An X server of its own, which the test may kill as a session that drops.
class XServer {
public:
    XServer() : FProcess({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"}) {
        if (auto number = FProcess.ReadLine(std::chrono::seconds(10))) FName = ":" + *number;
    }
    ~XServer() { Kill(); }
    // ":N"; empty when it didn't start.
    const std::string& Name() const { return FName; }
    void Kill() { FProcess.Signal(SIGKILL); }

private:
    ChildProcess FProcess;
    std::string FName;
};
