// Virtual pairs on POSIX: a pseudo-terminal's master is our end.
#include "VirtualPair.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string LinkTarget(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Beside each link we make, a small file names the run that made it and
// where the link pointed: ".scale.owner" for "scale".
std::string OwnerFile(const std::string& link) {
    const std::size_t slash = link.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return link.substr(0, base) + "." + link.substr(base) + ".owner";
}

void WriteOwner(const std::string& link, const std::string& target) {
    // Never through a link someone put there.
    const int fd = ::open(OwnerFile(link).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;  // without it a killed run's link is only taken over as before
    const std::string text = std::to_string(::getpid()) + ' ' + target + '\n';
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

// The run named beside `link` has ended, and the link still points where it left it.
bool OwnerIsGone(const std::string& link, const std::string& target) {
    std::ifstream in(OwnerFile(link));
    long pid = 0;
    std::string recorded;
    if (!(in >> pid >> recorded) || pid <= 0 || recorded != target) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A link we may replace: one to a pseudo-terminal that no longer exists, to
// the one just made for us, or one whose run has ended. The system gives a
// freed pseudo-terminal's number to the next that asks, so a run killed
// before it could remove its link leaves it pointing at a terminal that is
// back: at this run's own host end, or at anyone else's.
bool IsLeftOver(const std::string& path, int ourHostEnd) {
    struct stat own{};
    if (::lstat(path.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) return false;
    const std::string pointsAt = LinkTarget(path);
    if (pointsAt.rfind("/dev/pts/", 0) != 0) return false;
    struct stat target{};
    if (::stat(path.c_str(), &target) != 0) return errno == ENOENT;
    struct stat ours{};
    if (::fstat(ourHostEnd, &ours) == 0 && S_ISCHR(target.st_mode) && target.st_rdev == ours.st_rdev) return true;
    return OwnerIsGone(path, pointsAt);
}

void MakeLink(const std::string& target, const std::string& path, int ourHostEnd) {
    if (::symlink(target.c_str(), path.c_str()) == 0) return;
    if (errno != EEXIST) throw EVirtualPair(Reason("can't make the link " + path));
    if (!IsLeftOver(path, ourHostEnd))
        throw EVirtualPair(path + " already exists; it is left as it is (remove it or choose another path)");
    // Made aside and renamed over, so the path never points nowhere or elsewhere.
    const std::string aside = path + ".new" + std::to_string(::getpid());
    if (::symlink(target.c_str(), aside.c_str()) != 0)
        throw EVirtualPair(Reason("can't make the link " + path));
    if (::rename(aside.c_str(), path.c_str()) != 0) {
        const std::string reason = Reason("can't make the link " + path);
        ::unlink(aside.c_str());
        throw EVirtualPair(reason);
    }
}

}  // namespace

VirtualPair::VirtualPair(const std::string& linkPath) : FLinkPath(linkPath) { Make(); }

void VirtualPair::Make() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) throw EVirtualPair(Reason("can't make a pseudo-terminal"));
    FOurEnd = master;
    try {
        char name[128];
        if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0)
            throw EVirtualPair(Reason("can't make a pseudo-terminal"));
        FHostEnd = name;
        // Our replies must never wait for a host that doesn't read.
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0) throw EVirtualPair(Reason("can't open " + FHostEnd));
        FHostHeld = slave;
        // Our own open is before the watch: it counts the host's alone.
        FHostOpens = 0;
        FHostWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FHostWatch != INVALID_HANDLE_VALUE &&
            ::inotify_add_watch(static_cast<int>(FHostWatch), name, IN_OPEN | IN_CLOSE) < 0) {
            ::close(static_cast<int>(FHostWatch));
            FHostWatch = INVALID_HANDLE_VALUE;
        }
        // A new terminal is cooked and echoes: the host would wait for line
        // ends and we would read our replies back. Raw until the host says otherwise.
        termios tio{};
        if (::tcgetattr(slave, &tio) == 0) {
            ::cfmakeraw(&tio);
            tio.c_cflag |= CLOCAL | CREAD;
            ::cfsetispeed(&tio, B9600);
            ::cfsetospeed(&tio, B9600);
            ::tcsetattr(slave, TCSANOW, &tio);
        }
        if (!FLinkPath.empty()) {
            MakeLink(FHostEnd, FLinkPath, slave);
            WriteOwner(FLinkPath, FHostEnd);
        }
    } catch (...) {
        if (FHostWatch != INVALID_HANDLE_VALUE) ::close(static_cast<int>(FHostWatch));
        if (FHostHeld != INVALID_HANDLE_VALUE) ::close(static_cast<int>(FHostHeld));
        FHostWatch = FHostHeld = INVALID_HANDLE_VALUE;
        ::close(master);
        FOurEnd = INVALID_HANDLE_VALUE;
        throw;
    }
}

VirtualPair::~VirtualPair() { Unplug(); }

void VirtualPair::Unplug() {
    if (!Plugged()) return;
    // Only our own link: whatever took its place since is left alone.
    if (!FLinkPath.empty() && LinkTarget(FLinkPath) == FHostEnd) {
        ::unlink(FLinkPath.c_str());
        ::unlink(OwnerFile(FLinkPath).c_str());
    }
    // The master's close is the hang-up: the host's reads fail with EIO from now on.
    if (FHostWatch != INVALID_HANDLE_VALUE) ::close(static_cast<int>(FHostWatch));
    FHostWatch = INVALID_HANDLE_VALUE;
    ::close(static_cast<int>(FHostHeld));
    ::close(static_cast<int>(FOurEnd));
    FHostHeld = FOurEnd = INVALID_HANDLE_VALUE;
}

void VirtualPair::Plug() {
    if (!Plugged()) Make();
}

THandle VirtualPair::Open(const std::string&, int&) {
    // What the host sent while nobody answered is gone, as on a closed port.
    char discard[1024];
    while (::read(static_cast<int>(FOurEnd), discard, sizeof discard) > 0) {
    }
    return FOurEnd;
}

bool VirtualPair::Configure(THandle, const LineSettings&, int&) {
    // The line is the host's to set.
    return true;
}

// Polling, reading and writing a descriptor are the serial port's own.
bool VirtualPair::BytesWaiting(THandle port, std::size_t& count) { return SystemSerialPort().BytesWaiting(port, count); }

bool VirtualPair::Read(THandle port, char* buffer, std::size_t count, std::size_t& done) {
    return SystemSerialPort().Read(port, buffer, count, done);
}

bool VirtualPair::Lost(THandle) {
    // We hold the host's end ourselves: nothing the host does hangs us up.
    return false;
}

bool VirtualPair::HostListening() {
    if (FHostWatch == INVALID_HANDLE_VALUE) return true;
    alignas(inotify_event) char events[4096];
    bool lastLeft = false;
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(FHostWatch), events, sizeof events);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // The count is lost: write as if a host were there, as before there was one.
                ::close(static_cast<int>(FHostWatch));
                FHostWatch = INVALID_HANDLE_VALUE;
                return true;
            }
            if (event->mask & IN_OPEN) ++FHostOpens;
            if ((event->mask & IN_CLOSE) && FHostOpens > 0 && --FHostOpens == 0) lastLeft = true;
        }
    }
    // Bytes the host that left didn't read must not reach the next one.
    if (lastLeft) ::tcflush(static_cast<int>(FHostHeld), TCIFLUSH);
    return FHostOpens > 0;
}

void VirtualPair::Write(THandle port, const std::string& bytes) {
    if (!HostListening()) return;
    SystemSerialPort().Write(port, bytes);
}

void VirtualPair::Close(THandle) {
    // The pair stays for the host until the program ends.
}

void VirtualPair::Pause(unsigned milliseconds) { SystemSerialPort().Pause(milliseconds); }

SerialPort::WaitEnd VirtualPair::Wait(THandle port, const StopEvent& stop, unsigned milliseconds) {
    return SystemSerialPort().Wait(port, stop, milliseconds);
}

bool VirtualPair::Watched(THandle port, std::vector<THandle>& descriptors) {
    return SystemSerialPort().Watched(port, descriptors);
}
