// Standard input on POSIX: a poll that an interrupt pipe can end.
#include "InputChunks.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// An interrupt is final: FInterrupted is never cleared and the wake byte never read, so each later
// Next returns 0 at once. The caller gets the same 0 for an interrupt, the end of input and a
// failure.
class PosixInputChunks final : public InputChunks {
public:
    PosixInputChunks() {
        // -1 marks a pipe that couldn't be made; the destructor, Next and Interrupt each test for
        // it.
        if (::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) FWake[0] = FWake[1] = -1;
    }
    ~PosixInputChunks() override {
        for (int fd : FWake)
            if (fd >= 0) ::close(fd);
    }

    std::size_t Next(char* buffer, std::size_t size) override {
        for (;;) {
            if (FInterrupted.load()) return 0;
            pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {FWake[0], POLLIN, 0}};
            if (::poll(p, FWake[0] >= 0 ? 2 : 1, -1) < 0) {
                if (errno == EINTR) continue;
                return 0;
            }
            // With one entry polled, p[1].revents keeps its initial 0. An interrupt goes before
            // waiting input, which stays unread.
            if (p[1].revents != 0 || FInterrupted.load()) return 0;
            // Readable, at its end or hung up: the read tells which.
            const ssize_t n = ::read(STDIN_FILENO, buffer, size);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }

    void Interrupt() override {
        // Set before the write, so that a Next woken by the byte finds the flag.
        FInterrupted.store(true);
        if (FWake[1] >= 0) {
            const char c = 1;
            [[maybe_unused]] const ssize_t n = ::write(FWake[1], &c, 1);
        }
    }

private:
    int FWake[2];
    std::atomic<bool> FInterrupted{false};
};

}  // namespace

std::unique_ptr<InputChunks> StandardInputChunks() { return std::make_unique<PosixInputChunks>(); }
