/* The hosts of many scales at once: opens each host end given, asks "$" at
 * RATE requests a second per scale (0: back to back, each scale asked again
 * when it has answered) for SECONDS, spread evenly over the scales, and
 * prints the exchanges and the request-to-reply times. An end is a path (a
 * pseudo-terminal's host end) or tcp:ADDRESS:PORT (an IPv4 listener).
 * Usage: hosts RATE SECONDS END... */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

/* Monotonic, so a change of the wall clock can't bend an interval; the paced timer uses the same
   clock. */
static int64_t now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

/* The end named, open and raw, not blocking; -1 when it can't be. */
static int open_end(const char* end) {
    if (strncmp(end, "tcp:", 4) == 0) {
        char address[64];
        const char* colon = strrchr(end + 4, ':');
        /* The part before the last colon must be shorter than the buffer, which leaves a byte for
           the terminator. */
        if (!colon || (size_t)(colon - (end + 4)) >= sizeof address) return -1;
        memcpy(address, end + 4, (size_t)(colon - (end + 4)));
        address[colon - (end + 4)] = 0;
        struct sockaddr_in at = {.sin_family = AF_INET, .sin_port = htons((uint16_t)atoi(colon + 1))};
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || inet_pton(AF_INET, address, &at.sin_addr) != 1 ||
            connect(fd, (struct sockaddr*)&at, sizeof at) != 0)
            return -1;
        const int on = 1;
        /* Requests are single bytes; without this TCP could hold one back until earlier data is
           acknowledged, and that wait would show up in the times. */
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        /* Set only after connect, which therefore blocks until the connection is made or refused. */
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        return fd;
    }
    const int fd = open(end, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct termios t;
    tcgetattr(fd, &t);
    /* Without raw mode the terminal could echo bytes, translate CR or hold input until a line
       ends. */
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

static int by_value(const void* a, const void* b) {
    const int64_t x = *(const int64_t*)a, y = *(const int64_t*)b;
    /* Subtracting the two values could overflow, or lose its sign when cut to int; this gives
       exactly -1, 0 or 1. */
    return (x > y) - (x < y);
}

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const double rate = atof(argv[1]);
    const double seconds = atof(argv[2]);
    const int n = argc - 3;
    int* fds = calloc((size_t)n, sizeof *fds);
    int64_t* sent = calloc((size_t)n, sizeof *sent);
    int* got = calloc((size_t)n, sizeof *got);
    size_t cap = 1 << 22, count = 0;
    int64_t* times = malloc(cap * sizeof *times);
    long skipped = 0;
    int ep = epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < n; ++i) {
        fds[i] = open_end(argv[i + 3]);
        if (fds[i] < 0) {
            perror(argv[i + 3]);
            return 1;
        }
        struct epoll_event e = {.events = EPOLLIN, .data.u32 = (uint32_t)i};
        epoll_ctl(ep, EPOLL_CTL_ADD, fds[i], &e);
    }
    int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    /* Scales are tagged with their index, so this value, which no index can reach, marks the
       timer. */
    struct epoll_event te = {.events = EPOLLIN, .data.u32 = UINT32_MAX};
    epoll_ctl(ep, EPOLL_CTL_ADD, timer, &te);
    const int64_t start = now_ns(), end = start + (int64_t)(seconds * 1e9);
    /* With RATE 10 and 4 scales the gap is 1e9 / 40 = 25,000,000 ns: a request every 25 ms, and
       each scale's turn every 100 ms. */
    const double gap = rate > 0 ? 1e9 / (rate * n) : 0; /* ns between two requests of all scales */
    int64_t next = 0;                                   /* the next request's number, paced */
    if (rate <= 0)
        for (int i = 0; i < n; ++i) {
            sent[i] = now_ns();
            if (write(fds[i], "$", 1) != 1) return 1;
        }
    struct epoll_event events[256];
    for (;;) {
        int64_t t = now_ns();
        if (t >= end) break;
        if (rate > 0) {
            /* Due times are counted from the start and not from the last send, so a late pass
               catches up and the lateness doesn't add up. */
            while (start + (int64_t)(next * gap) <= t) {
                const int i = (int)(next % n);
                /* A nonzero sent[i] means a request is outstanding. There is at most one per
                   scale, so a reply can't be matched to the wrong request time. */
                if (sent[i]) {
                    ++skipped; /* still waiting for its last reply */
                } else {
                    sent[i] = now_ns();
                    got[i] = 0;
                    if (write(fds[i], "$", 1) != 1) return 1;
                }
                ++next;
            }
            const int64_t due = start + (int64_t)(next * gap);
            struct itimerspec when = {.it_value = {due / 1000000000, due % 1000000000}};
            timerfd_settime(timer, TFD_TIMER_ABSTIME, &when, NULL);
        }
        /* The 100 ms cap lets the loop see the end of the run even when no scale answers. */
        const int ready = epoll_wait(ep, events, 256, 100);
        for (int k = 0; k < ready; ++k) {
            const uint32_t i = events[k].data.u32;
            char buffer[256];
            if (i == UINT32_MAX) {
                uint64_t expirations;
                /* Only takes the expiration off the timer; the requests due are sent at the top of
                   the loop. */
                if (read(timer, &expirations, sizeof expirations) < 0) continue;
                continue;
            }
            const ssize_t r = read(fds[i], buffer, sizeof buffer);
            if (r <= 0) continue;
            got[i] += (int)r;
            /* A reply is eight bytes and may come in pieces: 3 and then 5 make one sample, timed
               at the second read. */
            if (got[i] < 8 || !sent[i]) continue;
            const int64_t at = now_ns();
            if (count < cap) times[count++] = at - sent[i];
            sent[i] = 0;
            got[i] = 0;
            if (rate <= 0) {
                sent[i] = now_ns();
                if (write(fds[i], "$", 1) != 1) return 1;
            }
        }
    }
    qsort(times, count, sizeof *times, by_value);
    const double elapsed = (double)(now_ns() - start) / 1e9;
    /* The times are sorted by now, so percentiles are plain indexes: with 200 samples p50 is
       times[100] and p99 is times[198]. Dividing by 1e6 turns nanoseconds into milliseconds. */
    printf("exchanges %zu per_second %.1f p50_ms %.4f p99_ms %.4f max_ms %.4f skipped %ld\n", count, count / elapsed,
           count ? times[count / 2] / 1e6 : 0.0, count ? times[count * 99 / 100] / 1e6 : 0.0,
           count ? times[count - 1] / 1e6 : 0.0, skipped);
    return 0;
}
