/*
 * Turns SIGINT, SIGTERM and SIGHUP into bytes in a pipe: the handler writes the signal's number,
 * and Take reads it back in ordinary code, outside the handler.
 */
#include "EndSignals.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int Caught[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> pipeEnd{-1};

// Only async-signal-safe calls here.
extern "C" void Note(int signal) {
    // The interrupted code may be about to read errno from its own failed call.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    const int end = pipeEnd.load();
    if (end >= 0 && ::write(end, &byte, 1) < 0) {
        // A full pipe already holds a request to end.
    }
    errno = saved;
}

}  // namespace

EndSignals::EndSignals() {
    if (pipeEnd.load() >= 0) throw std::logic_error("one EndSignals at a time");
    int ends[2];
    // Non-blocking at both ends: a full pipe can't stall the handler, and an empty one ends Take's
    // loop.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("can't catch the signals that end the program");
    FRead = ends[0];
    FWrite = ends[1];
    pipeEnd.store(FWrite);
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    // Restarted, so that other threads' waits and reads go on undisturbed.
    action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
    // Each handler serves once: a second SIGINT meets the default action and kills the process.
    for (int i = 0; i < 3; ++i) ::sigaction(Caught[i], &action, &FPrevious[i]);
}

EndSignals::~EndSignals() {
    // Handlers go back before the pipe closes, so that a later signal doesn't write to a closed or
    // reused descriptor.
    for (int i = 0; i < 3; ++i) ::sigaction(Caught[i], &FPrevious[i], nullptr);
    pipeEnd.store(-1);
    ::close(FRead);
    ::close(FWrite);
}

int EndSignals::Take() {
    unsigned char byte = 0;
    int first = 0;
    // Empties the pipe but keeps the first: SIGINT then SIGTERM gives 2, nothing waiting gives 0.
    while (::read(FRead, &byte, 1) == 1)
        if (!first) first = byte;
    return first;
}
