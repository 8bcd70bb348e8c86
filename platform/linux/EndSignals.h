#pragma once

#include <csignal>

// SIGINT, SIGTERM and SIGHUP, the ways a user, a service manager or the end
// of a session ask a program to end. While an EndSignals exists they are
// caught and only noted in a pipe, so that an event loop can end the program
// cleanly instead of the signal killing it with its port open. Each is caught
// once: the next one of the same kind ends the program as it would have.
// One at a time in a process.
class EndSignals {
public:
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Readable once one of them has come.
    int Descriptor() const { return FRead; }
    // The first signal that came since the last call; 0 when none did.
    int Take();

private:
    int FRead = -1;
    int FWrite = -1;
    struct sigaction FPrevious[3];
};
