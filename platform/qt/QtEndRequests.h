#pragma once

#include "EndSignals.h"

#include <QSocketNotifier>

// Ends the Qt program cleanly when it is asked to from outside (SIGINT,
// SIGTERM, SIGHUP): every window closes as by its close box, so the main
// window's OnClose stops the link and closes the port, and the loop ends
// with status 0, since the program did what it was asked.
class QtEndRequests {
public:
    QtEndRequests();
    QtEndRequests(const QtEndRequests&) = delete;
    QtEndRequests& operator=(const QtEndRequests&) = delete;

    // True once a request came, even before the loop ran.
    bool Requested() const { return FRequested; }

private:
    EndSignals FSignals;
    QSocketNotifier FNotifier;
    bool FRequested = false;
};
