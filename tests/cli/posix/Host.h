#pragma once

#include "WriteAll.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

// A host program's end of the line: a terminal opened by path (raw, as
// pyserial leaves it) or a TCP connection.
class Host {
public:
    static Host Terminal(const std::string& path) {
        // O_NOCTTY keeps the opened terminal from becoming the test process's controlling
        // terminal.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("can't open " + path);
        termios tio{};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
        return Host(fd);
    }
    // "127.0.0.1:5000"
    static Host Tcp(const std::string& address) {
        const auto colon = address.rfind(':');
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<unsigned short>(std::stoi(address.substr(colon + 1))));
        ::inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            if (fd >= 0) ::close(fd);
            throw std::runtime_error("can't connect to " + address);
        }
        // Without TCP_NODELAY a small request could be held back until earlier data is
        // acknowledged.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return Host(fd);
    }

    // The source is left with -1, so its destructor doesn't close the descriptor that now belongs
    // here.
    Host(Host&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }
    ~Host() { Close(); }

    void Close() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }
    // The host's port set as a till sets it: `speed` (B2400...), 7 data bits, odd parity (or even).
    void SevenOdd(speed_t speed, bool odd = true) const {
        termios tio{};
        ::tcgetattr(FFd, &tio);
        tio.c_cflag = (tio.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARODD)) | CS7 | PARENB | (odd ? PARODD : 0);
        ::cfsetspeed(&tio, speed);
        ::tcsetattr(FFd, TCSANOW, &tio);
    }
    bool Send(const std::string& bytes) const { return WriteAll(FFd, bytes.data(), bytes.size()); }
    // Exactly `count` bytes, or what came before `limit` or the far end's close.
    std::string Receive(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(3)) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string got;
        while (got.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{FFd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[256];
            const ssize_t n = ::read(FFd, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0) {
                FClosedByPeer = true;
                break;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // True once a read has seen the far end close.
    bool ClosedByPeer() const { return FClosedByPeer; }
    // Asks, waits for one reply of `size` bytes.
    std::string Ask(const std::string& request, std::size_t size = 8) const {
        return Send(request) ? Receive(size) : std::string();
    }

private:
    explicit Host(int fd) : FFd(fd) {}

    int FFd;
    mutable bool FClosedByPeer = false;
};

// A TCP port nobody listens on now, found by binding 0 and letting it go.
inline unsigned short FreeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t size = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
    ::close(fd);
    return ntohs(at.sin_port);
}
