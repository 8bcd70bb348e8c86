#pragma once

#include <string>

struct xcb_connection_t;

// Before the toolkit starts: whether a display can be had. Qt itself would
// abort. A platform the user chose (QT_QPA_PLATFORM) is left to Qt.
//
// The check's own connection to the X server is held for the object's
// life: an X server that resets when its last client leaves (Xvfb's and
// Xorg's default) would otherwise be resetting just as Qt connects. Keep
// the object until Qt has its own connection.
class QtDisplayCheck {
public:
    QtDisplayCheck();
    ~QtDisplayCheck();
    QtDisplayCheck(const QtDisplayCheck&) = delete;
    QtDisplayCheck& operator=(const QtDisplayCheck&) = delete;

    // Why no display can be had; empty when one may be.
    const std::string& Missing() const { return FMissing; }

private:
    xcb_connection_t* FHeld = nullptr;
    std::string FMissing;
};

// The message for standard error when no display can be had for `why`:
// what happened and what to do.
std::string NoDisplayMessage(const std::string& program, const std::string& why);
