#pragma once

#include <unistd.h>

// Owns one file descriptor, so that every early return closes it.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : FFd(fd) {}
    ~Descriptor() {
        if (FFd >= 0) ::close(FFd);
    }
    Descriptor(Descriptor&& other) noexcept : FFd(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (FFd >= 0) ::close(FFd);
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
    int FFd;
};
