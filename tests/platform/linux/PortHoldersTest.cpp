// A port that another program holds is refused however it holds it, and the
// refusal keeps the system's reason; relays and this process's own
// descriptors are no holders.
#include "ChildProcess.h"
#include "ExpectRefused.h"
#include "PtyPair.h"
#include "SocatPair.h"
#include "linux/LockFile.h"
#include "PortError.h"
#include "uEnlace.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Holds a port in one way after another and checks whether a link on it is refused, which errno
// the refusal carries and what becomes of the lock file. Each row of the table fills a Scene, the
// first test opens the port while that Scene lives, and its destructor clears up before the next
// row. Holder processes print "listo" once they hold what they should, so no row races its holder.
// The other tests open a port while processes come and go, and match each refusal's errno to its
// description.
extern char** environ;

namespace {

// A file that isn't there reads as empty text, so a lock absent before and after compares equal.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// realpath follows links first, so a port reached by a link name gives the lock of the device
// behind it. Empty when the name doesn't resolve.
std::string LockOf(const std::string& port) {
    char real[PATH_MAX];
    if (!::realpath(("/dev/" + port).c_str(), real)) return {};
    return LockFilePath(LockFile::Directory, real);
}

void WriteLock(const std::string& path, int pid) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    // Ten columns and a newline: PID 1234 is written as six spaces, 1234 and the newline, 11
    // bytes.
    std::fprintf(f, "%10d\n", pid);
    std::fclose(f);
}

// A process that has ended, so that its PID names no one.
int DeadPid() {
    ChildProcess done({"/bin/true"});
    done.Wait();
    return done.Pid();
}

// What a row leaves running while the link tries the port.
struct Scene {
    std::string port;
    std::unique_ptr<ChildProcess> holder;
    std::unique_ptr<SocatPair> relay;
    int ownDescriptor = -1;
    std::string lock;  // a lock file the row wrote, removed afterwards

    ~Scene() {
        holder.reset();  // closing its input ends it: a killed simbalanza would leave its lock
        if (ownDescriptor >= 0) ::close(ownDescriptor);
        if (!lock.empty()) ::unlink(lock.c_str());
    }
};

// The script must print "listo" after its last step: joined by &&, a step that fails leaves the
// line out. `read x` then keeps the shell, and what it holds, until its input closes.
std::unique_ptr<ChildProcess> Waiting(const std::string& script) {
    auto child = std::make_unique<ChildProcess>(std::vector<std::string>{"/bin/sh", "-c", script});
    EXPECT_EQ(child->ReadLine(), "listo");
    return child;
}

struct HolderRow {
    const char* name;
    bool refused;
    std::function<void(const PtyPair&, Scene&)> set;
};

const HolderRow holderRows[] = {
    {"a plain open, as pyserial's default or screen", true,
     [](const PtyPair& pty, Scene& s) {
         s.holder = Waiting("exec 3<>" + pty.DevicePath() + " && echo listo && read x");
     }},
    {"flock on the device", true,
     [](const PtyPair& pty, Scene& s) {
         // The lock belongs to the open file the shell shares with flock through descriptor 3, so
         // it stays when the flock command ends. -n makes flock fail instead of waiting.
         s.holder = Waiting("exec 3<>" + pty.DevicePath() + " && flock -xn 3 && echo listo && read x");
     }},
    {"a lock file naming a live process that hasn't opened it yet", true,
     [](const PtyPair& pty, Scene& s) {
         // This child never opens the device; only the lock file ties its PID to the port.
         s.holder = Waiting("echo listo && read x");
         s.lock = LockOf(pty.PortName());
         WriteLock(s.lock, s.holder->Pid());
     }},
    {"a stale lock file naming a process that is gone", false,
     [](const PtyPair& pty, Scene& s) {
         s.lock = LockOf(pty.PortName());
         WriteLock(s.lock, DeadPid());
     }},
    {"a process holding the slave and the master of another pair", true,
     [](const PtyPair& pty, Scene& s) {
         // Opening /dev/ptmx makes a new pair's master, unrelated to this port: holding some
         // master is not enough to count as the relay.
         s.holder = Waiting("exec 4<>/dev/ptmx 3<>" + pty.DevicePath() + " && echo listo && read x");
     }},
    {"socat, the relay of the pair, holding master and slave", false,
     [](const PtyPair&, Scene& s) {
         s.relay = std::make_unique<SocatPair>();
         s.port = s.relay->LinkPort();
     }},
    {"this very process holding the slave", false,
     [](const PtyPair& pty, Scene& s) {
         s.ownDescriptor = ::open(pty.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
         ASSERT_GE(s.ownDescriptor, 0);
     }},
    {"a second simbalanza", true,
     [](const PtyPair& pty, Scene& s) {
         s.holder = std::make_unique<ChildProcess>(std::vector<std::string>{PUERTO_OCUPADO, pty.PortName()});
         ASSERT_EQ(s.holder->ReadLine(), "listo");
     }},
};

TEST(PortHolders, EachWayOfHoldingAPortIsRefusedAndNoOtherIs) {
    const bool lockable = ::access(LockFile::Directory, W_OK) == 0;
    for (const HolderRow& row : holderRows) {
        SCOPED_TRACE(row.name);
        PtyPair pty;
        Scene scene;
        scene.port = pty.PortName();
        row.set(pty, scene);
        // An ASSERT inside `set` or WriteLock leaves only that function, so the row's failure is
        // looked for here before the port is tried.
        if (::testing::Test::HasFatalFailure()) return;
        const std::string lock = LockOf(scene.port);
        const std::string lockBefore = ReadFile(lock);
        if (row.refused) {
            ExpectRefused(scene.port);
            try {
                TThreadEnlace enlace(scene.port, true);
            } catch (const EThreadEnlace& e) {
                EXPECT_EQ(e.SystemError(), EBUSY) << SystemErrorText(e.SystemError());
            }
            EXPECT_EQ(ReadFile(lock), lockBefore) << "another program's lock was touched";
            continue;
        }
        {
            // The link ends with this block, so that the lock's removal can be checked below. In
            // the stale row the dead PID's lock must have been replaced by ours first.
            TThreadEnlace enlace(scene.port, true);
            if (lockable) {
                char ours[16];
                std::snprintf(ours, sizeof ours, "%10d\n", static_cast<int>(::getpid()));
                EXPECT_EQ(ReadFile(lock), ours) << lock;
            }
        }
        if (lockable) {
            EXPECT_NE(::access(lock.c_str(), F_OK), 0) << "the lock outlived the link";
        }
    }
}

TEST(PortHolders, ProcessesThatEndWhileTheyAreLookedAtAreNoFailure) {
    PtyPair pty;
    std::atomic<bool> done{false};
    // Short-lived processes as fast as they come: some vanish mid-scan.
    std::thread storm([&] {
        char* args[] = {const_cast<char*>("/bin/true"), nullptr};
        while (!done) {
            pid_t pid = -1;
            if (::posix_spawn(&pid, args[0], nullptr, nullptr, args, environ) == 0) ::waitpid(pid, nullptr, 0);
        }
    });
    int refused = 0;
    for (int i = 0; i < 100; ++i) {
        int error = 0;
        const THandle h = SystemSerialPort().Open(pty.PortName(), error);
        if (h == INVALID_HANDLE_VALUE) {
            // Counted without leaving the loop: a return here would destroy a thread still
            // joinable, which ends the whole program.
            ++refused;
            ADD_FAILURE() << SystemErrorText(error);
        } else {
            SystemSerialPort().Close(h);
        }
    }
    done = true;
    storm.join();
    EXPECT_EQ(refused, 0);
}

// Opens the port as a user with no right to it: as root, in a child that
// drops to nobody; otherwise on a device this user has shut itself out of.
int ErrorWithoutPermission(const PtyPair& pty) {
    if (::geteuid() != 0) {
        ::chmod(pty.DevicePath().c_str(), 0);
        try {
            TThreadEnlace enlace(pty.PortName(), true);
        } catch (const EThreadEnlace& e) {
            return e.SystemError();
        }
        return 0;
    }
    int result[2];
    if (::pipe(result) != 0) return -1;
    // The drop happens in a child because root given up by setuid can't be taken back, and the
    // test process must keep its own user.
    const pid_t child = ::fork();
    if (child == 0) {
        int error = 0;
        // Group before user: once the user is no longer root, setgid would be refused.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const THandle h = SystemSerialPort().Open(pty.PortName(), error);
            if (h != INVALID_HANDLE_VALUE) error = 0;
        } else {
            error = -1;
        }
        (void)!::write(result[1], &error, sizeof error);
        ::_exit(0);
    }
    int error = -1;
    (void)!::read(result[0], &error, sizeof error);
    ::waitpid(child, nullptr, 0);
    ::close(result[0]);
    ::close(result[1]);
    return error;
}

TEST(PortHolders, ARefusalKeepsTheSystemsReason) {
    PtyPair pty;
    struct Row {
        const char* name;
        std::function<int()> error;
        int expected;
        PortError::Kind kind;
    };
    // Gives the refusal's errno, or 0 if the link opened, which no row expects.
    auto refusal = [](const std::string& port) {
        try {
            TThreadEnlace enlace(port, true);
        } catch (const EThreadEnlace& e) {
            return e.SystemError();
        }
        return 0;
    };
    const Row rows[] = {
        {"missing", [&] { return refusal("ttyNoExiste9"); }, ENOENT, PortError::Kind::Missing},
        {"not a terminal", [&] { return refusal("null"); }, ENOTTY, PortError::Kind::NotSerial},
        {"a folder", [&] { return refusal("pts"); }, EISDIR, PortError::Kind::Other},
        {"no permission", [&] { return ErrorWithoutPermission(pty); }, EACCES, PortError::Kind::NoPermission},
        {"held by another link", [&] {
             // `primero` lives until the return value is made, so the port is held while the
             // second link tries it. A bare descriptor of this process is let through in the table
             // above, but another link is not.
             TThreadEnlace primero(pty.PortName(), true);
             return refusal(pty.PortName());
         }, EBUSY, PortError::Kind::Busy},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int error = row.error();
        EXPECT_EQ(error, row.expected) << SystemErrorText(error);
        const PortError why = DescribePortError(error);
        EXPECT_EQ(why.kind, row.kind);
        EXPECT_EQ(why.text, SystemErrorText(error));
    }
}

}  // namespace
