// The lock-file convention: names, the owner's PID, stale locks, and a
// folder that can't be written.
#include "ChildProcess.h"
#include "linux/LockFile.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class LockFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a literal, because mkdtemp writes the final name over the X's.
        char name[] = "/tmp/simbalanza-locks-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        path = dir + "/LCK..ttyUSB0";
    }
    // The negation uses the result, since a cast to void alone doesn't quiet GCC's unused-result
    // warning.
    void TearDown() override { (void)!std::system(("rm -rf " + dir).c_str()); }

    void Write(const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Read() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Files left in the folder besides the lock (a temporary one forgotten).
    int Others() const {
        int n = 0;
        if (DIR* d = ::opendir(dir.c_str())) {
            // Names that start with a dot are skipped, "." and ".." among them.
            while (const dirent* e = ::readdir(d))
                if (e->d_name[0] != '.' && std::string(e->d_name) != "LCK..ttyUSB0") ++n;
            ::closedir(d);
        }
        return n;
    }

    std::string dir, path;
};

// The number right-aligned in ten columns and a line end: 1234 becomes six spaces, "1234" and
// "\n".
std::string Ten(int pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", pid);
    return text;
}

// The child is waited for, so its number no longer belongs to a running process.
int DeadPid() {
    ChildProcess done({"/bin/true"});
    done.Wait();
    return done.Pid();
}

TEST(LockFileName, IsTheDevicesBaseName) {
    EXPECT_EQ(LockFilePath("/run/lock", "/dev/ttyUSB0"), "/run/lock/LCK..ttyUSB0");
    EXPECT_EQ(LockFilePath("/run/lock", "/dev/ttyS0"), "/run/lock/LCK..ttyS0");
    // Only the last part of the path counts, so pts/3 gives a plain "3".
    EXPECT_EQ(LockFilePath("/run/lock", "/dev/pts/3"), "/run/lock/LCK..3");
}

TEST_F(LockFileTest, HoldsThisProcesssPidInTenCharactersAndGoesAtRelease) {
    LockFile lock;
    ASSERT_EQ(lock.Take(path), 0);
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(Read(), Ten(::getpid()));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "other users' programs must be able to read it";
    EXPECT_EQ(Others(), 0);
    lock.Release();
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST_F(LockFileTest, ALockOfAnotherProgramStaysWhereItIs) {
    LockFile lock;
    ASSERT_EQ(lock.Take(path), 0);
    // Someone removed ours and took the device: releasing must not remove theirs.
    ::unlink(path.c_str());
    // PID 1 is another process than this one, so Release can only tell by the content that the
    // file under its name is no longer its own.
    Write(Ten(1));
    lock.Release();
    EXPECT_EQ(Read(), Ten(1));
}

TEST_F(LockFileTest, WhatALockHoldsDecidesWhetherItIsTakenOver) {
    ChildProcess alive({"/bin/cat"});
    const int dead = DeadPid();
    struct Row {
        const char* name;
        std::string content;
        bool old;  // written long enough ago to be more than a lock being made
        int expected;
    };
    // A live owner or a fresh empty file refuses the lock. A dead owner, this process's own
    // number, or old content without a PID lets it be taken over.
    const Row rows[] = {
        {"a live process", Ten(alive.Pid()), true, EBUSY},
        {"a live process, written loosely", std::to_string(alive.Pid()) + "\n", true, EBUSY},
        {"init, another user's process to most", Ten(1), true, EBUSY},
        {"a process that is gone", Ten(dead), true, 0},
        {"this process, left from an earlier one", Ten(::getpid()), true, 0},
        {"garbage, long ago", "hola\n", true, 0},
        {"nothing yet, just created", "", false, EBUSY},
        {"nothing, long ago", "", true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Write(row.content);
        if (row.old) {
            // Sets both times to 1000 seconds after the epoch. Just written, the file would pass
            // for a lock still being made.
            struct timespec times[2] = {{1000, 0}, {1000, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
        LockFile lock;
        EXPECT_EQ(lock.Take(path), row.expected);
        EXPECT_EQ(lock.Held(), row.expected == 0);
        // A takeover replaces the content with this process's PID, and a refusal leaves it byte
        // for byte as it was.
        EXPECT_EQ(Read(), row.expected == 0 ? Ten(::getpid()) : row.content);
        EXPECT_EQ(Others(), 0);
        lock.Release();
        ::unlink(path.c_str());
    }
}

TEST_F(LockFileTest, ABinaryPidOfALiveProcessHolds) {
    ChildProcess alive({"/bin/cat"});
    const int pid = alive.Pid();
    // The int's raw bytes with no digits or line end, the other form a lock file may take. Read as
    // text they would look like garbage.
    Write(std::string(reinterpret_cast<const char*>(&pid), sizeof pid));
    LockFile lock;
    EXPECT_EQ(lock.Take(path), EBUSY);
}

TEST(LockFileFolder, ThatCantBeWrittenIsNoRefusal) {
    // Missing, or no place for files at all (even root can't write /proc).
    for (const char* dir : {"/nonexistent-simbalanza", "/proc"}) {
        SCOPED_TRACE(dir);
        LockFile lock;
        // 0 means that the device may be used, not that a lock exists. Held tells the two apart,
        // so a folder without room for locks doesn't keep the port from opening.
        EXPECT_EQ(lock.Take(std::string(dir) + "/LCK..ttyUSB0"), 0);
        EXPECT_FALSE(lock.Held());
    }
}

}  // namespace
