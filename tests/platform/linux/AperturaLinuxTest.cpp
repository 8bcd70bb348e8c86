// Opening a link on Linux: a lock held by another process, and the termios
// settings the line is left with.
#include "ExpectRefused.h"
#include "PtyPair.h"
#include "RecordingPort.h"
#include "uEnlace.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Both tests open TThreadEnlace on a PtyPair and judge the result from outside the class. The
// first forks a child that takes an flock on the device, expects the open to be refused, then
// kills the child and opens the port again. The second takes the handle that RecordingPort noted
// and compares its termios settings, flag by flag, with a raw 9600 8N1 line.
TEST(Apertura, APortLockedByAnotherProcessIsRefused) {
    PtyPair pty;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(pty.DevicePath().c_str(), O_RDWR | O_NOCTTY);
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried its lock, so the port isn't opened here before the lock is
    // held.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    ExpectRefused(pty.PortName());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    TThreadEnlace despues(pty.PortName(), true);  // free again once the other process is gone
}

TEST(Apertura, TheLineIsSetTo9600EightNoneOneRawWithoutFlowControl) {
    PtyPair pty;
    RecordingPort sistema;
    TThreadEnlace enlace(pty.PortName(), true, sistema);
    termios tio{};
    ASSERT_EQ(::tcgetattr(static_cast<int>(sistema.lastHandle.load()), &tio), 0);
    EXPECT_EQ(::cfgetispeed(&tio), B9600);
    EXPECT_EQ(::cfgetospeed(&tio), B9600);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // With VMIN and VTIME both 0, a read returns at once with whatever has arrived, even nothing.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
}

}  // namespace
