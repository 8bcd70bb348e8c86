/*
 * Decides from the environment whether a display can be had, and tries a real connection only when
 * DISPLAY alone is set. The answer is empty or a complete message.
 */
#include "QtDisplayCheck.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    // A variable set to nothing counts as not set.
    return value && *value;
}

// Whether an X server takes a connection, as Qt's X11 platform will ask.
bool Connects(const char* display) {
    // xcb_connect returns an object even on failure, so the error is asked of it and it is
    // disconnected either way.
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return connected;
}

}  // namespace

std::string MissingDisplay(const std::string& program) {
    if (Set("QT_QPA_PLATFORM") || Set("WAYLAND_DISPLAY")) return {};
    std::string why;
    if (!Set("DISPLAY")) why = "DISPLAY and WAYLAND_DISPLAY are not set";
    else if (!Connects(std::getenv("DISPLAY")))
        why = "can't connect to the X display \"" + std::string(std::getenv("DISPLAY")) + "\"";
    else return {};
    return program + ": no display found (" + why + ").\n" +
           "The window needs a graphical desktop: start it from one, over ssh -X, or under xvfb-run.\n" +
           "On a machine without a display, use the command-line program instead: simbalanza-cli --help\n";
}
