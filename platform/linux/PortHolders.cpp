#include "PortHolders.h"

#include "linux/Descriptor.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// Unix98 pseudo-terminal slaves: one major, the minor is the pts number.
constexpr unsigned PtySlaveMajor = 136;
const dev_t PtyMaster = makedev(5, 2);  // /dev/ptmx
constexpr int ChildLooks = 50;           // 1 ms apart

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

// Each character device that the folder `fdDir` (a process's fd/) leads to.
template <class Each>
void CharacterDevices(int fdDir, Each each) {
    const int own = ::dup(fdDir);
    if (own < 0) return;
    Dir fds(::fdopendir(own));
    if (!fds) {
        ::close(own);
        return;
    }
    while (const dirent* entry = ::readdir(fds.get())) {
        if (!IsPid(entry->d_name)) continue;
        // Only device nodes: a stat through a descriptor of a file on a hung
        // network share would hang the open.
        char target[16];
        const ssize_t n = ::readlinkat(fdDir, entry->d_name, target, sizeof target);
        if (n < 5 || std::memcmp(target, "/dev/", 5) != 0) continue;
        struct stat st {};
        if (::fstatat(fdDir, entry->d_name, &st, 0) != 0 || !S_ISCHR(st.st_mode)) continue;
        each(entry->d_name, st);
    }
}

// The parent of the process whose /proc folder is `pidDir`; 0 if unknown.
pid_t ParentOf(int pidDir) {
    const Descriptor stat(::openat(pidDir, "stat", O_RDONLY | O_CLOEXEC));
    if (!stat.Valid()) return 0;
    char text[512];
    const ssize_t n = ::read(stat.Get(), text, sizeof text - 1);
    if (n <= 0) return 0;
    text[n] = '\0';
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const char* close = std::strrchr(text, ')');
    if (!close || std::strlen(close) < 4) return 0;
    return static_cast<pid_t>(std::atol(close + 4));
}

enum class Hold { None, Holds, ChildHolds };

// Whether process `pid` holds `device` as a competitor would.
Hold Holds(pid_t pid, const struct stat& device) {
    const Descriptor pidDir(
        ::open(("/proc/" + std::to_string(pid)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!pidDir.Valid()) return Hold::None;
    const Descriptor fdDir(::openat(pidDir.Get(), "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fdDir.Valid()) return Hold::None;
    const bool pty = major(device.st_rdev) == PtySlaveMajor;
    const long index = static_cast<long>(minor(device.st_rdev));
    bool slave = false, master = false;
    CharacterDevices(fdDir.Get(), [&](const char* fd, const struct stat& st) {
        if (SameDevice(st, device))
            slave = true;
        else if (pty && st.st_rdev == PtyMaster && MasterIndex(pidDir.Get(), fd) == index)
            master = true;
    });
    if (!slave || master) return Hold::None;
    return ParentOf(pidDir.Get()) == ::getpid() ? Hold::ChildHolds : Hold::Holds;
}

}  // namespace

std::vector<pid_t> PortHolders(const struct stat& device) {
    std::vector<pid_t> holders;
    Dir proc(::opendir("/proc"));
    if (!proc) return holders;
    const pid_t self = ::getpid();
    std::vector<pid_t> children;
    while (const dirent* entry = ::readdir(proc.get())) {
        if (!IsPid(entry->d_name)) continue;
        const auto pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid == self) continue;
        switch (Holds(pid, device)) {
            case Hold::None: break;
            case Hold::Holds: holders.push_back(pid); break;
            case Hold::ChildHolds: children.push_back(pid); break;
        }
    }
    // A child being started holds copies of this process's descriptors, even
    // of ones closed since, until its exec closes them: only one that still
    // holds the device a little later is a holder.
    for (int look = 0; look < ChildLooks && !children.empty(); ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::erase_if(children, [&](pid_t pid) { return Holds(pid, device) == Hold::None; });
    }
    holders.insert(holders.end(), children.begin(), children.end());
    return holders;
}
