/* The event-driven floor: a C responder that blocks on its own
 * pseudo-terminal pair and answers every read holding "$" with 8 bytes, one
 * wake-up per exchange. Prints "ready HOST_END" once it answers. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

int main(void) {
    int ours = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ours < 0 || grantpt(ours) != 0 || unlockpt(ours) != 0) return 1;
    const char* host_end = ptsname(ours);
    if (!host_end) return 1;
    /* Held so that a host closing its end never hangs ours up. */
    int held = open(host_end, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (held < 0) return 1;
    struct termios t;
    if (tcgetattr(held, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(held, TCSANOW, &t);
    }
    printf("ready %s\n", host_end);
    fflush(stdout);
    char buffer[1024];
    for (;;) {
        ssize_t n = read(ours, buffer, sizeof buffer);
        if (n < 0) return 1;
        if (memchr(buffer, '$', (size_t)n) && write(ours, "000.000\r", 8) < 0) return 1;
    }
}
