/*
 * Stands between X clients and a real X server under a display number of its own, and hangs up on
 * chosen clients as a resetting server would. The constructor claims a number and starts the
 * acceptor thread, which joins each client it lets in to the server by two threads, one per
 * direction. The mutex guards the counts and lists these threads share. The end goes in a fixed
 * order: stop the acceptor, shut the sockets, join the passages, then close. Name() stays empty if
 * no display could be set up.
 */
#include "ResettingDisplay.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string SocketPath(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }
std::string LockPath(int number) { return "/tmp/.X" + std::to_string(number) + "-lock"; }

sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

int ConnectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = Address(path);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

}  // namespace

struct ResettingDisplay::Impl {
    std::string name;
    int number = -1;
    int listener = -1;
    int stop[2] = {-1, -1};
    std::string server;
    Turns turns;
    std::mutex mutex;
    std::vector<int> sockets;  // both ends of every client's passage, for the end to shut
    std::vector<std::thread> passages;
    int served = 0;
    int speaking = 0;  // clients that have sent a byte and not left
    bool resetting = false;
    std::thread acceptor;

    // A display number no X server holds: its lock file, made here as X servers make theirs.
    bool Claim() {
        for (int n = 3000; n < 3200; ++n) {
            // O_EXCL fails if the file exists, so two processes can't claim one number.
            const int lock = ::open(LockPath(n).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
            if (lock < 0) continue;
            char pid[16];
            const int size = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
            [[maybe_unused]] const ssize_t written = ::write(lock, pid, static_cast<std::size_t>(size));
            ::close(lock);
            listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = Address(SocketPath(n));
            if (listener >= 0 && ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listener, 16) == 0) {
                number = n;
                return true;
            }
            // The number is given back and the next one tried, for example when a socket file of
            // that name is already there.
            if (listener >= 0) ::close(listener);
            listener = -1;
            ::unlink(LockPath(n).c_str());
        }
        return false;
    }

    // One direction of a client's passage, until either side closes.
    void Pass(int from, int to, bool fromClient) {
        // Both sockets are shut at the end, which wakes the other direction's read. They are not
        // closed, since the other thread and the destructor still use the numbers.
        char buffer[65536];
        bool spoke = false;
        for (;;) {
            const ssize_t n = ::read(from, buffer, sizeof buffer);
            if (n <= 0) break;
            if (fromClient && !spoke) {
                spoke = true;
                std::lock_guard lock(mutex);
                ++speaking;
            }
            // A write may take only part: of 65536 bytes with 40000 taken, the next starts at
            // 40000 for 25536.
            ssize_t done = 0;
            while (done < n) {
                const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
                if (w <= 0) break;
                done += w;
            }
            if (done < n) break;
        }
        ::shutdown(from, SHUT_RDWR);
        ::shutdown(to, SHUT_RDWR);
        // The server's direction leaves here too, so a client counts down once, and one that never
        // sent a byte doesn't at all.
        if (!spoke) return;
        std::lock_guard lock(mutex);
        // The last client gone: the server resets. A client whose connect
        // the system has already completed, waiting to be accepted, came
        // before the reset: a real server serves it once it is back.
        if (--speaking == 0) {
            pollfd waiting{listener, POLLIN, 0};
            resetting = ::poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN);
        }
    }

    void Accept() {
        for (;;) {
            pollfd fds[] = {{stop[0], POLLIN, 0}, {listener, POLLIN, 0}};
            if (::poll(fds, 2, 1000) < 0 && errno != EINTR) return;
            if (fds[0].revents) return;
            if (!fds[1].revents) continue;
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard lock(mutex);
            // `served` is the number of earlier clients: with AwayTheSecond the first finds 0 and
            // passes, the second finds 1 and is hung up on, the third finds 2 and passes.
            const bool away = turns == Turns::AwayAllButTheFirst ? served > 0
                              : turns == Turns::AwayTheSecond ? served == 1
                                                              : resetting;
            // One reset costs one client: the next is let in unless another reset comes between.
            resetting = false;
            const int to = away ? -1 : ConnectTo(server);
            if (to < 0) {
                ::close(client);
                // Without this AwayTheSecond would stay at 1 and turn away everyone after.
                if (away) ++served;
                continue;
            }
            ++served;
            sockets.insert(sockets.end(), {client, to});
            passages.emplace_back([this, client, to] { Pass(client, to, true); });
            passages.emplace_back([this, client, to] { Pass(to, client, false); });
        }
    }
};

ResettingDisplay::ResettingDisplay(const std::string& server, Turns turns) : FImpl(std::make_unique<Impl>()) {
    // ":99" loses its colon and gives 99; stoi throws if no number follows.
    FImpl->server = SocketPath(std::stoi(server.substr(1)));
    FImpl->turns = turns;
    if (::pipe2(FImpl->stop, O_CLOEXEC) != 0 || !FImpl->Claim()) return;
    FImpl->name = ":" + std::to_string(FImpl->number);
    FImpl->acceptor = std::thread([impl = FImpl.get()] { impl->Accept(); });
}

ResettingDisplay::~ResettingDisplay() {
    if (FImpl->acceptor.joinable()) {
        [[maybe_unused]] const ssize_t written = ::write(FImpl->stop[1], "x", 1);
        FImpl->acceptor.join();
    }
    // No lock needed: with the acceptor joined, nothing adds to `sockets` or `passages`.
    for (const int fd : FImpl->sockets) ::shutdown(fd, SHUT_RDWR);
    for (std::thread& passage : FImpl->passages) passage.join();
    for (const int fd : FImpl->sockets) ::close(fd);
    // A listener is left only by a Claim that succeeded, so these two files are this display's
    // own.
    if (FImpl->listener >= 0) {
        ::close(FImpl->listener);
        ::unlink(SocketPath(FImpl->number).c_str());
        ::unlink(LockPath(FImpl->number).c_str());
    }
    for (const int fd : FImpl->stop)
        if (fd >= 0) ::close(fd);
}

const std::string& ResettingDisplay::Name() const { return FImpl->name; }
