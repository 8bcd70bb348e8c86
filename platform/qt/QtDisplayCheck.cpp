#include "QtDisplayCheck.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

QtDisplayCheck::QtDisplayCheck() {
    if (Set("QT_QPA_PLATFORM") || Set("WAYLAND_DISPLAY")) return;
    if (!Set("DISPLAY")) {
        FMissing = "DISPLAY and WAYLAND_DISPLAY are not set";
        return;
    }
    // As Qt's X11 platform will ask.
    FHeld = xcb_connect(std::getenv("DISPLAY"), nullptr);
    if (xcb_connection_has_error(FHeld) != 0)
        FMissing = "can't connect to the X display \"" + std::string(std::getenv("DISPLAY")) + "\"";
}

QtDisplayCheck::~QtDisplayCheck() {
    if (FHeld) xcb_disconnect(FHeld);
}

std::string NoDisplayMessage(const std::string& program, const std::string& why) {
    return program + ": no display found (" + why + ").\n" +
           "The window needs a graphical desktop: start it from one, over ssh -X, or under xvfb-run.\n" +
           "On a machine without a display, use the command-line program instead: simbalanza-cli --help\n"
           "(from a clone of the sources, scripts/run.sh cli --help builds and runs simbalanza-cli)\n";
}
