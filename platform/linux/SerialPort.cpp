// Serial ports on POSIX: termios, non-blocking, exclusive.
#include "SerialPort.h"

#include "linux/LockFile.h"
#include "linux/PortHolders.h"
#include "linux/Descriptor.h"
#include "linux/DescriptorWait.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unistd.h>

namespace {

// "COMn" (n from 1) is the n-th PC serial port, /dev/ttyS(n-1) on Linux, so
// that names written for Windows still work; any other name lives under /dev.
std::string DevicePath(const std::string& name) {
    if (name.size() > 3 && name.compare(0, 3, "COM") == 0 && name[3] != '0' &&
        name.size() <= 6) {
        unsigned n = 0;
        for (std::size_t i = 3; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return "/dev/" + name;
            n = n * 10 + static_cast<unsigned>(name[i] - '0');
        }
        return "/dev/ttyS" + std::to_string(n - 1);
    }
    return "/dev/" + name;
}

// The error of this thread's last failed poll or read, kept by the failing
// call itself: whatever runs between it and Lost (a wrapper's bookkeeping)
// may change errno.
thread_local int lastFailure = 0;

bool SpeedOf(unsigned baud, speed_t& speed) {
    static constexpr struct {
        unsigned baud;
        speed_t speed;
    } speeds[] = {{300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
                  {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                  {57600, B57600},   {115200, B115200}, {230400, B230400}};
    for (const auto& s : speeds)
        if (s.baud == baud) {
            speed = s.speed;
            return true;
        }
    return false;
}

tcflag_t CharacterSize(unsigned bits) {
    switch (bits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

// The device the descriptor reached, links resolved: the lock file's name
// follows the device, whatever name it was opened by.
std::string OpenedPath(int fd, const std::string& name) {
    char path[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    if (n > 0) return std::string(path, static_cast<std::size_t>(n));
    return DevicePath(name);
}

class PosixSerialPort final : public SerialPort {
public:
    // Refusals say why in `error`: ENOENT no such device, EACCES no
    // permission, ENOTTY not a terminal (a file, /dev/null), EBUSY held by
    // another program (its exclusive open or flock, a descriptor of it in
    // another process, a lock file naming a live process); others as open(2)
    // gives them.
    THandle Open(const std::string& name, int& error) override {
        Descriptor fd(::open(DevicePath(name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!fd.Valid()) {
            error = errno;
            return INVALID_HANDLE_VALUE;
        }
        if (!::isatty(fd.Get())) {
            error = ENOTTY;
            return INVALID_HANDLE_VALUE;
        }
        // flock first: TIOCEXCL alone doesn't stop root, and leaves a window
        // between open and ioctl where a second program gets in.
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            error = errno == EWOULDBLOCK ? EBUSY : errno;
            return INVALID_HANDLE_VALUE;
        }
        // Both conventions only stop programs that ask; most open plainly.
        struct stat device {};
        if (::fstat(fd.Get(), &device) != 0) {
            error = errno;
            return INVALID_HANDLE_VALUE;
        }
        if (!PortHolders(device).empty()) {
            error = EBUSY;
            return INVALID_HANDLE_VALUE;
        }
        LockFile lock;
        if (const int held = lock.Take(LockFilePath(LockFile::Directory, OpenedPath(fd.Get(), name)))) {
            error = held;
            return INVALID_HANDLE_VALUE;
        }
        // Last, once nothing else refuses: a refused open leaves the line's
        // exclusive mode as it found it.
        if (::ioctl(fd.Get(), TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
            error = errno;
            return INVALID_HANDLE_VALUE;
        }
        std::lock_guard guard(FLocksMutex);
        FLocks[fd.Get()] = std::move(lock);
        return fd.Release();
    }

    bool Configure(THandle port, const LineSettings& line, int& error) override {
        const int fd = static_cast<int>(port);
        speed_t speed = B9600;
        if (!SpeedOf(line.BaudRate, speed) || line.DataBits < 5 || line.DataBits > 8 ||
            line.StopBits < 1 || line.StopBits > 2) {
            error = EINVAL;
            return false;
        }
        termios tio{};
        if (::tcgetattr(fd, &tio) != 0) {
            error = errno;
            return false;
        }
        tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                              ICRNL | IXON | IXOFF | IXANY | INPCK);
        tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS |
                                              HUPCL);
        tio.c_cflag |= CharacterSize(line.DataBits) | CREAD | CLOCAL;
        switch (line.ParityMode) {
            case LineSettings::Parity::None: break;
            case LineSettings::Parity::Even: tio.c_cflag |= PARENB; break;
            case LineSettings::Parity::Odd: tio.c_cflag |= PARENB | PARODD; break;
            case LineSettings::Parity::Mark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
            case LineSettings::Parity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
        }
        if (line.StopBits == 2) tio.c_cflag |= CSTOPB;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
            ::tcsetattr(fd, TCSANOW, &tio) != 0) {
            error = errno;
            return false;
        }
        // A pseudo-terminal has no modem lines; that is no failure.
        int lines = TIOCM_DTR | TIOCM_RTS;
        if (::ioctl(fd, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
            error = errno;
            return false;
        }
        return true;
    }

    bool BytesWaiting(THandle port, std::size_t& count) override {
        int waiting = 0;
        if (::ioctl(static_cast<int>(port), FIONREAD, &waiting) != 0 || waiting < 0) {
            lastFailure = errno;
            return false;
        }
        count = static_cast<std::size_t>(waiting);
        return true;
    }

    bool Read(THandle port, char* buffer, std::size_t count, std::size_t& done) override {
        ssize_t got;
        do {
            got = ::read(static_cast<int>(port), buffer, count);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            lastFailure = errno;
            return false;
        }
        done = static_cast<std::size_t>(got);
        return true;
    }

    bool Lost(THandle port) override {
        // A hang-up or a removed device stays failed on this descriptor.
        const int cause = lastFailure;
        if (cause == EIO || cause == ENXIO || cause == ENODEV || cause == EBADF) return true;
        pollfd p{static_cast<int>(port), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

    void Write(THandle port, const std::string& bytes) override {
        // Non-blocking: what the device can't take now is dropped.
        while (::write(static_cast<int>(port), bytes.data(), bytes.size()) < 0 && errno == EINTR) {
        }
    }

    void Close(THandle port) override {
        const int fd = static_cast<int>(port);
        LockFile lock;
        {
            // Taken out before the close frees the number for another open.
            std::lock_guard guard(FLocksMutex);
            if (auto held = FLocks.find(fd); held != FLocks.end()) {
                lock = std::move(held->second);
                FLocks.erase(held);
            }
        }
        ::ioctl(fd, TIOCNXCL);
        // The flock belongs to the open file, which a child being started
        // may share until its exec: unlocked here, it goes with our close.
        ::flock(fd, LOCK_UN);
        ::close(fd);
        lock.Release();  // once the device is free
    }

    void Pause(unsigned milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    WaitEnd Wait(THandle port, const StopEvent& stop, unsigned milliseconds) override {
        return WaitForDescriptors({static_cast<int>(port)}, stop, milliseconds);
    }
    bool Watched(THandle port, std::vector<THandle>& descriptors) override {
        descriptors.assign(1, port);
        return true;
    }

private:
    std::mutex FLocksMutex;
    std::unordered_map<int, LockFile> FLocks;  // by descriptor
};

}  // namespace

SerialPort& SystemSerialPort() {
    static PosixSerialPort port;
    return port;
}

std::string SystemErrorText(int error) { return std::strerror(error); }
