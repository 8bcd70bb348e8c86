#include "LockFile.h"

#include "linux/Descriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock that another program has created but not yet written is empty for
// a moment: only one that stays unreadable this long is stale.
constexpr time_t Unwritten = 2;  // s

bool Alive(pid_t pid) {
    // EPERM: it exists, under another user.
    return pid > 0 && pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Writes this process's lock to a fresh file beside `path` and returns that
// file's name, empty when the folder can't be written.
std::string WriteTemporary(const std::string& path) {
    std::string name = path.substr(0, path.rfind('/') + 1) + "LTMP.XXXXXX";
    const Descriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.Valid()) return {};
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    // Readable by all, as the convention's readers run under any user.
    if (::fchmod(fd.Get(), 0644) != 0 || ::write(fd.Get(), text, static_cast<std::size_t>(n)) != n) {
        ::unlink(name.c_str());
        return {};
    }
    return name;
}

}  // namespace

LockFile::LockFile(LockFile&& other) noexcept
    : FPath(std::move(other.FPath)), FDevice(other.FDevice), FInode(other.FInode) {
    other.FPath.clear();
}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        Release();
        FPath = std::move(other.FPath);
        FDevice = other.FDevice;
        FInode = other.FInode;
        other.FPath.clear();
    }
    return *this;
}

int LockFile::Take(const std::string& path) {
    Release();
    const std::string temporary = WriteTemporary(path);
    if (temporary.empty()) return 0;
    int result = EBUSY;
    // A few rounds: a stale lock removed here may be taken by another program first.
    for (int round = 0; round < 3; ++round) {
        // link() puts the whole lock in place at once, or fails if one is there.
        if (::link(temporary.c_str(), path.c_str()) == 0) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0) {
                FPath = path;
                FDevice = st.st_dev;
                FInode = st.st_ino;
            }
            result = 0;
            break;
        }
        if (errno != EEXIST) {
            result = 0;  // a lock that can't be written is no refusal
            break;
        }
        const Descriptor lock(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat st {};
        if (!lock.Valid()) {
            if (errno == ENOENT) continue;  // removed meanwhile
            break;                          // can't be read: can't be told stale
        }
        if (::fstat(lock.Get(), &st) != 0) break;
        const pid_t owner = LockOwner(path);
        if (Alive(owner)) break;
        if (owner == 0 && std::time(nullptr) - st.st_mtime < Unwritten) break;
        // Stale: remove it only if it is still the file just read.
        struct stat now {};
        if (::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
            ::unlink(path.c_str()) != 0) {
            result = 0;  // stale, but not ours to remove: the device is free all the same
            break;
        }
    }
    ::unlink(temporary.c_str());
    return result;
}

void LockFile::Release() noexcept {
    if (FPath.empty()) return;
    struct stat st {};
    // The inode alone could be a new file's that reuses the number.
    if (::lstat(FPath.c_str(), &st) == 0 && st.st_dev == FDevice && st.st_ino == FInode &&
        LockOwner(FPath) == ::getpid())
        ::unlink(FPath.c_str());
    FPath.clear();
}

std::string LockFilePath(const std::string& directory, const std::string& devicePath) {
    return directory + "/LCK.." + devicePath.substr(devicePath.rfind('/') + 1);
}

pid_t LockOwner(const std::string& path) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.Valid()) return 0;
    char text[32];
    const ssize_t n = ::read(fd.Get(), text, sizeof text - 1);
    if (n <= 0) return 0;
    text[n] = '\0';
    // Old programs wrote the PID as a binary int of four bytes.
    if (n == 4 && std::strspn(text, "0123456789 \n") < 4) {
        int binary = 0;
        std::memcpy(&binary, text, 4);
        if (binary > 0) return binary;
    }
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || pid <= 0 || pid > 0x3fffffff) return 0;
    return static_cast<pid_t>(pid);
}
