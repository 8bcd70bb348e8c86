#pragma once

#include <string>
#include <sys/types.h>

// The lock-file convention of serial programs: "LCK..<device's base name>"
// in /run/lock, holding the owner's PID as ten characters and a newline.
// A lock that names a live process holds the device; one whose process is
// gone is stale and may be taken over.
class LockFile {
public:
    static constexpr const char* Directory = "/run/lock";

    LockFile() = default;
    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile() { Release(); }

    // Takes the lock at `path` for this process. EBUSY when a live process
    // holds it; 0 otherwise, also when the lock can't be written (a folder
    // this user may not write): then nothing is held and that is no error.
    int Take(const std::string& path);
    bool Held() const noexcept { return !FPath.empty(); }
    // Removes the lock if it is still the one this object wrote.
    void Release() noexcept;

private:
    std::string FPath;
    dev_t FDevice = 0;
    ino_t FInode = 0;
};

// The lock's path in `directory` for the device at `devicePath` (resolved,
// not a link): its base name, so /dev/ttyUSB0 is LCK..ttyUSB0 and
// /dev/pts/3 is LCK..3, as every program following the convention names it.
std::string LockFilePath(const std::string& directory, const std::string& devicePath);

// The PID a lock file names; 0 when there is none to read.
pid_t LockOwner(const std::string& path);
