#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Another program, started with pipes on its standard input and output.
// Destroying it closes its input and, if it hasn't ended soon after, kills it.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line it prints, without its newline; nothing after `limit`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // End of its input: well-behaved helpers then leave.
    void CloseInput();
    void Signal(int signal);
    int Pid() const { return FPid; }
    // Its exit status once it has ended, or nothing after `limit`.
    std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
    int FPid = -1;
    int FInput = -1;
    int FOutput = -1;
    std::string FPending;
    std::optional<int> FStatus;
};
