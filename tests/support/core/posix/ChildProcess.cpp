/*
 * Starts a program with pipes in place of its standard streams and talks to it under time limits.
 * The constructor keeps the parent's pipe ends; both line readers share one routine, each with its
 * own buffer for text read past a newline. Wait collects the exit status once and stores it, and
 * from then on neither Wait nor Signal uses the process id. The destructor relies on that same
 * Wait to end the child.
 */
#include "ChildProcess.h"
#include "WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool captureErrors) {
    int in[2], out[2], err[2] = {-1, -1};
    // Close-on-exec keeps the parent's pipe ends out of the child; a child holding the write end
    // of its own input would never see it end. The copies dup2 makes don't carry the flag.
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    if (::pipe2(out, O_CLOEXEC) != 0 || (captureErrors && ::pipe2(err, O_CLOEXEC) != 0)) {
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0) ::close(fd);
        throw std::runtime_error("no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (captureErrors) posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // The first argument must be a path, as PATH isn't searched. The result is an error number,
    // with 0 for success.
    const int failed = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent's copies of the child's ends go next: while one stayed open, reading the output
    // would never reach its end after the child had gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (captureErrors) ::close(err[1]);
    FInput = in[1];
    FOutput = out[0];
    FErrors = err[0];
    // A constructor that throws gets no destructor call, so the kept ends are closed here.
    if (failed) {
        ::close(FInput);
        ::close(FOutput);
        if (FErrors >= 0) ::close(FErrors);
        throw std::runtime_error("can't start " + argv[0]);
    }
    FPid = pid;
}

ChildProcess::~ChildProcess() {
    CloseInput();
    // After SIGKILL the second Wait reaps the child, so that no zombie stays behind.
    if (!Wait(std::chrono::seconds(2)) && FPid > 0) {
        ::kill(FPid, SIGKILL);
        Wait(std::chrono::seconds(2));
    }
    if (FOutput >= 0) ::close(FOutput);
    if (FErrors >= 0) ::close(FErrors);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds limit) {
    return ReadLineFrom(FOutput, FPending, limit);
}

std::optional<std::string> ChildProcess::ReadErrorLine(std::chrono::milliseconds limit) {
    if (FErrors < 0) return std::nullopt;
    return ReadLineFrom(FErrors, FErrorsPending, limit);
}

std::optional<std::string> ChildProcess::ReadLineFrom(int fd, std::string& pending, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Buffered text is tried before the clock, so a line already here is returned even with a
        // zero limit. If "a\nb\nc" arrives at once, this call returns "a", the next "b", and "c"
        // stays until its newline comes.
        if (const auto nl = pending.find('\n'); nl != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;  // it closed its output
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

bool ChildProcess::Send(const std::string& bytes) {
    return FInput >= 0 && WriteAll(FInput, bytes.data(), bytes.size());
}

std::size_t ChildProcess::SendWithin(const std::string& bytes, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t sent = 0;
    while (FInput >= 0 && sent < bytes.size()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{FInput, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        if (p.revents & (POLLERR | POLLHUP)) break;
        // One pipe's worth at most, so that a write never waits.
        const ssize_t n = ::write(FInput, bytes.data() + sent, std::min<std::size_t>(bytes.size() - sent, 512));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    return sent;
}

void ChildProcess::CloseInput() {
    if (FInput >= 0) ::close(FInput);
    FInput = -1;
}

void ChildProcess::Signal(int signal) {
    // Once the child is reaped, its id may belong to another process.
    if (FPid > 0 && !FStatus) ::kill(FPid, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
    if (FStatus || FPid <= 0) return FStatus;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The check comes before the deadline test, so a zero limit still looks once.
    do {
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            // An exit code of 3 gives 3; death by SIGKILL (9) gives 137, as shells report it.
            FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return FStatus;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}
