#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

// Writes all of `bytes` to `fd`, riding out interruptions; false once the
// descriptor refuses (the far end gone, say).
inline bool WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
