/* The event-driven floor: a C responder that blocks on its own
 * pseudo-terminal pair and answers every read holding "$" with 8 bytes, one
 * wake-up per exchange. Prints "ready HOST_END" once it answers. With
 * --tcp it listens on 127.0.0.1 (any free port) instead, one host at a time,
 * and prints "ready 127.0.0.1:PORT". */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

/* Answers `fd` until it ends; 0 at its end, -1 on a failure. */
static int answer(int fd) {
    char buffer[1024];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) return -1;
        if (memchr(buffer, '$', (size_t)n) && write(fd, "000.000\r", 8) < 0) return -1;
    }
}

static int on_tcp(void) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in at = {.sin_family = AF_INET, .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
    socklen_t size = sizeof at;
    if (listener < 0 || bind(listener, (struct sockaddr*)&at, sizeof at) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, (struct sockaddr*)&at, &size) != 0)
        return 1;
    printf("ready 127.0.0.1:%u\n", (unsigned)ntohs(at.sin_port));
    fflush(stdout);
    for (;;) {
        const int host = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
        if (host < 0) return 1;
        const int on = 1;
        setsockopt(host, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        answer(host);
        close(host);
    }
}

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--tcp") == 0) return on_tcp();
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
    return answer(ours) == 0 ? 0 : 1;
}
