// The Linux device map on this machine: virtual pairs the test makes are
// listed under names the serial link opens; controlling terminals are not.
#include "PtyPair.h"
#include "linux/ControllingTerminals.h"
#include "linux/SysfsDeviceMap.h"
#include "uEnlace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Port name -> value name, as the system's map lists them now.
std::map<std::string, std::string> ListedPorts() {
    const auto map = SystemDeviceMap();
    EXPECT_TRUE(map->Open());
    std::map<std::string, std::string> ports;
    for (const std::string& name : map->ValueNames()) ports[map->ReadText(name)] = name;
    map->Close();
    return ports;
}

// A child process in a session of its own whose controlling terminal is the
// slave of `pty`, for as long as the object lives.
class ControllingProcess {
public:
    explicit ControllingProcess(const PtyPair& pty) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("no pipe");
        FPid = ::fork();
        if (FPid < 0) throw std::runtime_error("no fork");
        if (FPid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char done = 0;
            if (::setsid() >= 0) {
                const int fd = ::open(pty.DevicePath().c_str(), O_RDWR);
                if (fd >= 0 && ::ioctl(fd, TIOCSCTTY, 0) == 0) done = 1;
            }
            (void)!::write(ready[1], &done, 1);
            // Ends when the test lets go, or dies with it.
            (void)!::read(release[0], &done, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        FRelease = release[1];
        pollfd p{ready[0], POLLIN, 0};
        char done = 0;
        if (::poll(&p, 1, 5000) == 1 && ::read(ready[0], &done, 1) == 1) FControlling = done == 1;
        ::close(ready[0]);
    }
    ~ControllingProcess() {
        ::close(FRelease);
        int status = 0;
        if (::waitpid(FPid, &status, 0) != FPid) ::kill(FPid, SIGKILL);
    }
    ControllingProcess(const ControllingProcess&) = delete;
    ControllingProcess& operator=(const ControllingProcess&) = delete;

    bool Controlling() const { return FControlling; }

private:
    pid_t FPid = -1;
    int FRelease = -1;
    bool FControlling = false;
};

TEST(DeviceMapSystem, FreePseudoTerminalsAreListedAndOpen) {
    const PtyPair first, second;
    const auto ports = ListedPorts();
    for (const PtyPair* pty : {&first, &second}) {
        SCOPED_TRACE(pty->PortName());
        ASSERT_TRUE(ports.count(pty->PortName()));
        EXPECT_EQ(ports.at(pty->PortName()), pty->DevicePath());
        // What the list shows is what the link opens, with no second lookup.
        EXPECT_NO_THROW(TThreadEnlace(pty->PortName(), true));
    }
}

TEST(DeviceMapSystem, ControllingTerminalsAreLeftOut) {
    const PtyPair pty;
    const ControllingProcess shell(pty);
    ASSERT_TRUE(shell.Controlling()) << "the child could not take " << pty.PortName();
    EXPECT_FALSE(ListedPorts().count(pty.PortName()));

    // And the test's own terminal, when it runs in one.
    std::ifstream stat("/proc/self/stat");
    const std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    if (const auto own = ControllingPtsNumber(line)) {
        EXPECT_FALSE(ListedPorts().count("pts/" + std::to_string(*own)));
    }
}

// A link made in /dev, as socat's link= makes one, removed with the object.
class DevLink {
public:
    DevLink(std::string name, const std::string& target) : FPath("/dev/" + std::move(name)) {
        FMade = ::symlink(target.c_str(), FPath.c_str()) == 0;
        FError = FMade ? 0 : errno;
    }
    ~DevLink() {
        if (FMade) ::unlink(FPath.c_str());
    }
    DevLink(const DevLink&) = delete;
    DevLink& operator=(const DevLink&) = delete;
    bool Made() const { return FMade; }
    int Error() const { return FError; }

private:
    std::string FPath;
    bool FMade;
    int FError;
};

TEST(DeviceMapSystem, LinkInDevStandsForItsPseudoTerminal) {
    // Names are bytes: one that isn't UTF-8 is listed and opens all the same.
    for (const std::string prefix : {"ttySimbalanza", "ttySimbalanza\xff"}) {
        const PtyPair pty;
        const std::string name = prefix + std::to_string(::getpid());
        SCOPED_TRACE(name);
        const DevLink link(name, pty.DevicePath());
        if (link.Error() == EACCES || link.Error() == EPERM || link.Error() == EROFS)
            GTEST_SKIP() << "/dev is not writable; run as root to test links";
        ASSERT_TRUE(link.Made()) << "could not link /dev/" << name << ": " << std::strerror(link.Error());

        const auto ports = ListedPorts();
        ASSERT_TRUE(ports.count(name));
        EXPECT_EQ(ports.at(name), "/dev/" + name);
        EXPECT_FALSE(ports.count(pty.PortName()));
        EXPECT_NO_THROW(TThreadEnlace(name, true));
    }
}

// Short-lived processes, as many as a busy machine starts, for as long as
// the object lives. Each lives a few milliseconds, long enough to be listed
// and opened by a scan of /proc, and is reaped the moment it ends, when its
// open files answer ESRCH.
class ProcessStorm {
public:
    ProcessStorm() {
        for (int k = 0; k < 64; ++k)
            FThreads.emplace_back([this] {
                while (!FStop.load()) {
                    // vfork: the child shares our memory and only sleeps and leaves, so
                    // starting one costs no copy of this process.
                    const pid_t child = ::vfork();
                    if (child == 0) {
                        const timespec life{0, 4'000'000};
                        ::nanosleep(&life, nullptr);
                        ::_exit(0);
                    }
                    if (child > 0) ::waitpid(child, nullptr, 0);
                }
            });
    }
    ~ProcessStorm() {
        FStop = true;
        for (std::thread& t : FThreads) t.join();
    }
    ProcessStorm(const ProcessStorm&) = delete;
    ProcessStorm& operator=(const ProcessStorm&) = delete;

private:
    std::atomic<bool> FStop{false};
    std::vector<std::thread> FThreads;
};

TEST(DeviceMapSystem, ProcessesEndingWhileListedAreSkipped) {
    const PtyPair pty;
    constexpr int kRounds = 200;
    int listed = 0;
    {
        const ProcessStorm storm;
        for (int round = 0; round < kRounds; ++round) {
            try {
                if (ListedPorts().count(pty.PortName())) ++listed;
            } catch (const std::exception& e) {
                ADD_FAILURE() << "round " << round << ": " << e.what();
                break;
            }
        }
    }
    EXPECT_EQ(listed, kRounds);
}

}  // namespace
