#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Another program, started with pipes on its standard input and output.
// Destroying it closes its input and, if it hasn't ended soon after, kills it.
class ChildProcess {
public:
    // With `captureErrors`, its standard error is a pipe too (ReadErrorLine);
    // otherwise it shares the test's.
    explicit ChildProcess(const std::vector<std::string>& argv, bool captureErrors = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line it prints, without its newline; nothing after `limit`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The same for its standard error.
    std::optional<std::string> ReadErrorLine(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Writes to its standard input; false once it no longer reads it.
    bool Send(const std::string& bytes);
    // As much of `bytes` as it takes within `limit`; how much that was.
    std::size_t SendWithin(const std::string& bytes, std::chrono::milliseconds limit);
    // End of its input: well-behaved helpers then leave.
    void CloseInput();
    void Signal(int signal);
    int Pid() const { return FPid; }
    // Its exit status once it has ended, or nothing after `limit`.
    std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
    static std::optional<std::string> ReadLineFrom(int fd, std::string& pending, std::chrono::milliseconds limit);

    int FPid = -1;
    int FInput = -1;
    int FOutput = -1;
    int FErrors = -1;
    std::string FPending;
    std::string FErrorsPending;
    std::optional<int> FStatus;
};
