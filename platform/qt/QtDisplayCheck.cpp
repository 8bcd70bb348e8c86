#include "QtDisplayCheck.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// What a start made again by StartAgain carries: the steady clock's
// milliseconds until which it may still retry. The steady clock is the
// system's monotonic one, the same in the program started again.
constexpr const char* RetryVariable = "SIMBALANZA_DISPLAY_RETRY_UNTIL";

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    // A variable set to nothing counts as not set.
    return value && *value;
}

// The first start's deadline, never later than a fresh one.
Clock::time_point RetryDeadline() {
    const Clock::time_point fresh = Clock::now() + DisplayRetry;
    const char* carried = std::getenv(RetryVariable);
    if (!carried) return fresh;
    long long milliseconds = 0;
    const char* end = carried + std::strlen(carried);
    const auto [at, error] = std::from_chars(carried, end, milliseconds);
    // Not for Qt or anything the window starts.
    ::unsetenv(RetryVariable);
    if (error != std::errc() || at != end) return fresh;
    return std::min(fresh, Clock::time_point(std::chrono::milliseconds(milliseconds)));
}

// Whether something listens at the local socket of X display `number`, as
// libxcb tries it: the abstract name first, then the file.
bool Listening(int number) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        path.copy(address.sun_path + offset, sizeof address.sun_path - 1 - offset);
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0;
        ::close(fd);
        if (connected) return true;
    }
    return false;
}

enum class Display { Missing, Resetting, Unknown };

// A local display is missing when nothing listens at its socket; a remote
// one can't be told apart here.
Display Judge(const std::string& display) {
    char* host = nullptr;
    int number = 0;
    if (xcb_parse_display(display.c_str(), &host, &number, nullptr) == 0) return Display::Missing;
    const bool local = !host || !*host || std::strcmp(host, "unix") == 0;
    std::free(host);
    if (!local) return Display::Unknown;
    return Listening(number) ? Display::Resetting : Display::Missing;
}

std::string Quoted(const std::string& display) { return "\"" + display + "\""; }

}  // namespace

QtDisplayCheck::QtDisplayCheck() {
    const Clock::time_point retryUntil = RetryDeadline();
    if (Set("QT_QPA_PLATFORM") || Set("WAYLAND_DISPLAY")) return;
    if (!Set("DISPLAY")) {
        FMissing = "DISPLAY and WAYLAND_DISPLAY are not set";
        return;
    }
    const std::string display = std::getenv("DISPLAY");
    for (;;) {
        // As Qt's X11 platform will ask.
        FHeld = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(FHeld) == 0) {
            FRetryUntil = retryUntil;
            return;
        }
        xcb_disconnect(FHeld);
        FHeld = nullptr;
        const Display judged = Judge(display);
        if (judged != Display::Resetting || Clock::now() >= retryUntil) {
            FMissing = judged == Display::Unknown ? "can't connect to the X display " + Quoted(display)
                                                  : DisplayTrouble(display);
            return;
        }
        // A reset takes a few milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

QtDisplayCheck::~QtDisplayCheck() {
    if (FHeld) xcb_disconnect(FHeld);
}

std::string DisplayTrouble(const std::string& display) {
    switch (Judge(display)) {
    case Display::Missing: return "there is no X display " + Quoted(display);
    case Display::Resetting:
        return "the X display " + Quoted(display) + " is there but kept turning the window away for " +
               std::to_string(DisplayRetry.count() / 1000) + " s, as in a reset";
    case Display::Unknown: break;
    }
    return "Qt can't use the X display " + Quoted(display);
}

void StartAgain(char** argv, std::chrono::steady_clock::time_point until) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(until.time_since_epoch()).count();
    ::setenv(RetryVariable, std::to_string(milliseconds).c_str(), 1);
    ::execv("/proc/self/exe", argv);
    ::unsetenv(RetryVariable);
}

std::string NoDisplayMessage(const std::string& program, const std::string& why) {
    return program + ": no display found (" + why + ").\n" +
           "The window needs a graphical desktop: start it from one, over ssh -X, or under xvfb-run.\n" +
           "On a machine without a display, use the command-line program instead: simbalanza-cli --help\n"
           "(from a clone of the sources, scripts/run.sh cli --help builds and runs simbalanza-cli)\n";
}
