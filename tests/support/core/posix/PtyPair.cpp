/*
 * Plays the host's side of a serial line on a pseudo-terminal master, while the link opens the
 * slave by name. Sending writes to the master in full or throws; both receive methods share one
 * poll-and-read loop that differs only in its byte count and quiet time. QueueForLink opens the
 * slave itself, so that bytes can be waiting there before the link arrives.
 */
#include "PtyPair.h"
#include "WriteAll.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

PtyPair::PtyPair() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) throw std::runtime_error("no pseudo-terminal");
    FHost = master;
    // The slave can't be opened until it has been granted and unlocked.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ::close(master);
        throw std::runtime_error("no pseudo-terminal");
    }
    const std::string slave = ::ptsname(master);
    // "/dev/pts/7" becomes "pts/7".
    FPortName = slave.substr(std::string("/dev/").size());
}

PtyPair::~PtyPair() {
    if (FLinkEnd >= 0) ::close(static_cast<int>(FLinkEnd));
    CloseHost();
}

std::string PtyPair::DevicePath() const { return "/dev/" + FPortName; }

void PtyPair::CloseHost() {
    if (FHost >= 0) ::close(static_cast<int>(FHost));
    // Marking it closed lets the destructor call this again after a test has, without closing a
    // reused descriptor number.
    FHost = -1;
}

void PtyPair::QueueForLink(const std::string& bytes) {
    // Without a raw slave the line discipline would hold the bytes as a line
    // being edited, and FIONREAD would say nothing is waiting.
    const int slave = ::open(DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) throw std::runtime_error("can't open the link's end");
    // Stored before anything can throw, so the destructor closes it even if Send fails.
    FLinkEnd = slave;
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    Send(bytes);
    // A write to the master may return before the bytes show up in the slave's queue, hence the
    // polling.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int waiting = 0;
    while (::ioctl(slave, FIONREAD, &waiting) == 0 && static_cast<std::size_t>(waiting) < bytes.size() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PtyPair::Send(const std::string& bytes) const {
    if (!WriteAll(static_cast<int>(FHost), bytes.data(), bytes.size())) throw std::runtime_error("host write failed");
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
        // The quiet time counts only after the first byte. With quiet 100 ms and limit 3000 ms,
        // the first byte may take all 3000; if it comes at 2950, only the remaining 50 are waited.
        if (!got.empty() && left > quiet) left = quiet;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        // A hang-up can arrive together with unread data, so the loop ends only when POLLIN is
        // missing.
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
    // No string reaches npos bytes, so only silence, the limit or a hang-up ends this read.
    return ReadUntil(static_cast<int>(FHost), std::string::npos, quiet, limit);
}

std::string PtyPair::ReceiveExactly(std::size_t count, std::chrono::milliseconds limit) const {
    // With quiet equal to the limit, gaps between bytes never cut the wait short.
    return ReadUntil(static_cast<int>(FHost), count, limit, limit);
}
