#pragma once

#include <chrono>
#include <optional>
#include <string>

struct xcb_connection_t;

// Before the toolkit starts: whether a display can be had. Qt itself would
// abort. A platform the user chose (QT_QPA_PLATFORM) is left to Qt.
//
// The check's own connection to the X server is held for the object's
// life: an X server that resets when its last client leaves (Xvfb's and
// Xorg's default) would otherwise be resetting just as Qt connects. Keep
// the object until Qt has its own connection.
//
// A server that is there but turns connections away (in its reset) is
// asked again until RetryUntil(); one that isn't there fails at once.
class QtDisplayCheck {
public:
    QtDisplayCheck();
    ~QtDisplayCheck();
    QtDisplayCheck(const QtDisplayCheck&) = delete;
    QtDisplayCheck& operator=(const QtDisplayCheck&) = delete;

    // Why no display can be had; empty when one may be.
    const std::string& Missing() const { return FMissing; }
    // Until when the start may be tried again, counted from the program's
    // first start: a start made again carries it along (StartAgain).
    // Nothing when it isn't X that Qt will use.
    std::optional<std::chrono::steady_clock::time_point> RetryUntil() const { return FRetryUntil; }

private:
    xcb_connection_t* FHeld = nullptr;
    std::string FMissing;
    std::optional<std::chrono::steady_clock::time_point> FRetryUntil;
};

// How long a display that is there may turn the window away before it gives up.
inline constexpr std::chrono::milliseconds DisplayRetry{2000};

// Why the X display of DISPLAY can't be used, once a connection to it failed:
// missing (nothing listens there) or there but resetting.
std::string DisplayTrouble(const std::string& display);

// Runs the program again from its start, with what is left of `until` to
// retry in; returns only when it can't.
void StartAgain(char** argv, std::chrono::steady_clock::time_point until);

// The message for standard error when no display can be had for `why`:
// what happened and what to do.
std::string NoDisplayMessage(const std::string& program, const std::string& why);
