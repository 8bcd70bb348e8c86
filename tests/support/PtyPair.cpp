/*
 * Holds the host end of a pseudo-terminal and names the other end for the link to open. Sending
 * and receiving use the one descriptor, which CloseHost sets to -1 so that the destructor does not
 * close it twice.
 */
#include "PtyPair.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

PtyPair::PtyPair() {
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const std::string slave = ::ptsname(FMaster);
    // "/dev/pts/3" becomes "pts/3".
    FPortName = slave.substr(std::string("/dev/").size());
}

PtyPair::~PtyPair() { CloseHost(); }

void PtyPair::CloseHost() {
    if (FMaster >= 0) ::close(FMaster);
    FMaster = -1;
}

void PtyPair::Send(const std::string& bytes) const {
    std::size_t sent = 0;
    // A write may take only part of the bytes, or be interrupted by a signal before taking any.
    while (sent < bytes.size()) {
        const ssize_t n = ::write(FMaster, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("host write failed");
        sent += static_cast<std::size_t>(n);
    }
}

namespace {

std::string ReadUntil(int fd, std::size_t count, std::chrono::milliseconds quiet,
                      std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    std::string got;
    while (got.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        // The quiet time counts only once something has arrived; the first byte may take the whole
        // limit.
        if (!got.empty() && left > quiet) left = quiet;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready <= 0 || !(p.revents & POLLIN)) break;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

}  // namespace

std::string PtyPair::Receive(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const {
    // This count is never reached, so silence or the limit ends the read.
    return ReadUntil(FMaster, std::string::npos, quiet, limit);
}

std::string PtyPair::ReceiveExactly(std::size_t count, std::chrono::milliseconds limit) const {
    // With quiet equal to the limit, a pause does not end the read early. The result can exceed
    // `count`, since each read takes whatever is there.
    return ReadUntil(FMaster, count, limit, limit);
}
