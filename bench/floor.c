/* The floor: the least a responder that polls every 10 ms can cost. One
 * thread, no hand-off: a non-blocking read, an answer to any "$", a 10 ms
 * sleep. Usage: floor PORT_PATH; prints "ready" once the port is open. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    printf("ready\n");
    fflush(stdout);
    const struct timespec pause = {0, 10 * 1000 * 1000};
    char buffer[256];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0 && memchr(buffer, '$', (size_t)n)) {
            if (write(fd, "000.000\r", 8) < 0) return 1;
        }
        nanosleep(&pause, NULL);
    }
}
