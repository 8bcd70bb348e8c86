#include "PortHolders.h"

#include "posix/Descriptor.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Unix98 pseudo-terminal slaves: one major, the minor is the pts number.
constexpr unsigned PtySlaveMajor = 136;
const dev_t PtyMaster = makedev(5, 2);  // /dev/ptmx

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

bool IsPid(const char* name) {
    if (*name == '\0') return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

bool SameDevice(const struct stat& a, const struct stat& b) {
    if (!S_ISCHR(a.st_mode) || !S_ISCHR(b.st_mode) || a.st_rdev != b.st_rdev) return false;
    // Each devpts instance (a container's) numbers its pts from 0 again.
    return major(a.st_rdev) != PtySlaveMajor || a.st_dev == b.st_dev;
}

// The pts number a master descriptor serves, from its fdinfo; -1 if none.
long MasterIndex(int pidDir, const char* fd) {
    const Descriptor info(::openat(pidDir, (std::string("fdinfo/") + fd).c_str(), O_RDONLY | O_CLOEXEC));
    if (!info.Valid()) return -1;
    char text[512];
    const ssize_t n = ::read(info.Get(), text, sizeof text - 1);
    if (n <= 0) return -1;
    text[n] = '\0';
    const char* field = std::strstr(text, "tty-index:");
    if (!field) return -1;
    char* end = nullptr;
    const long index = std::strtol(field + std::strlen("tty-index:"), &end, 10);
    return end == field + std::strlen("tty-index:") ? -1 : index;
}

// Whether process `pid` holds `device` as a competitor would.
bool Holds(const char* pid, const struct stat& device) {
    const Descriptor pidDir(::open((std::string("/proc/") + pid).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!pidDir.Valid()) return false;
    const int fdDir = ::openat(pidDir.Get(), "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0) return false;
    Dir fds(::fdopendir(fdDir));
    if (!fds) {
        ::close(fdDir);
        return false;
    }
    const bool pty = major(device.st_rdev) == PtySlaveMajor;
    const long index = static_cast<long>(minor(device.st_rdev));
    bool slave = false, master = false;
    while (const dirent* entry = ::readdir(fds.get())) {
        if (!IsPid(entry->d_name)) continue;
        // Only device nodes: a stat through a descriptor of a file on a hung
        // network share would hang the open.
        char target[16];
        const ssize_t n = ::readlinkat(fdDir, entry->d_name, target, sizeof target);
        if (n < 5 || std::memcmp(target, "/dev/", 5) != 0) continue;
        struct stat st {};
        if (::fstatat(fdDir, entry->d_name, &st, 0) != 0 || !S_ISCHR(st.st_mode)) continue;
        if (SameDevice(st, device))
            slave = true;
        else if (pty && st.st_rdev == PtyMaster && MasterIndex(pidDir.Get(), entry->d_name) == index)
            master = true;
    }
    return slave && !master;
}

}  // namespace

std::vector<pid_t> PortHolders(const struct stat& device) {
    std::vector<pid_t> holders;
    Dir proc(::opendir("/proc"));
    if (!proc) return holders;
    const std::string self = std::to_string(::getpid());
    while (const dirent* entry = ::readdir(proc.get())) {
        if (!IsPid(entry->d_name) || self == entry->d_name) continue;
        if (Holds(entry->d_name, device)) holders.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
    }
    return holders;
}
