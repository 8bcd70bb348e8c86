#pragma once

#include <cerrno>
#include <unistd.h>

// Owns one file descriptor, so that every early return closes it. Closing
// leaves errno as it was: it still tells the caller why the call before failed.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : FFd(fd) {}
    ~Descriptor() { CloseKeepingErrno(); }
    Descriptor(Descriptor&& other) noexcept : FFd(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            CloseKeepingErrno();
            FFd = other.Release();
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const noexcept { return FFd; }
    bool Valid() const noexcept { return FFd >= 0; }
    // Hands the descriptor over; this holder no longer closes it.
    int Release() noexcept {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    void CloseKeepingErrno() noexcept {
        if (FFd < 0) return;
        const int saved = errno;
        ::close(FFd);
        errno = saved;
    }

    int FFd;
};
