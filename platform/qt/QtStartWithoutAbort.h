#pragma once

#include <chrono>
#include <optional>
#include <string>

// While Qt starts: a fatal error of Qt's (it found no platform to show the
// window on, as when the X server went away between our check and its own
// connection) starts the program again from `argv` until `retryUntil`, and
// then ends it with the no-display message and status 1 instead of an abort. Qt's other messages of the start are held and passed
// on once it has started, so that a failed start says one plain thing.
// One at a time, on the main thread.
class QtStartWithoutAbort {
public:
    // `retryUntil`: nothing when it isn't X that Qt connects to.
    QtStartWithoutAbort(const std::string& program, char** argv,
                        std::optional<std::chrono::steady_clock::time_point> retryUntil);
    ~QtStartWithoutAbort();
    QtStartWithoutAbort(const QtStartWithoutAbort&) = delete;
    QtStartWithoutAbort& operator=(const QtStartWithoutAbort&) = delete;
};
