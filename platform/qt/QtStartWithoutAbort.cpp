#include "QtStartWithoutAbort.h"

#include "QtDisplayCheck.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

struct Held {
    QtMsgType type;
    const char* category;  // a name Qt keeps; the context's other texts may not outlive the call
    QString message;
};

std::mutex Lock;
std::string Program;
char** Arguments = nullptr;
std::optional<std::chrono::steady_clock::time_point> RetryUntil;
QtMessageHandler Previous = nullptr;
std::vector<Held> Messages;

void Pass(const Held& held) {
    const QMessageLogContext context(nullptr, 0, nullptr, held.category);
    if (Previous) Previous(held.type, context, held.message);
    else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(held.type, context, held.message)));
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    std::lock_guard lock(Lock);
    if (type != QtFatalMsg) {
        Messages.push_back({type, context.category, message});
        return;
    }
    const char* display = std::getenv("DISPLAY");
    // Qt's connection was turned away by a display our check could use: it
    // may be resetting. Qt is half made, so the start is made again whole.
    if (RetryUntil && Arguments && Arguments[0] && std::chrono::steady_clock::now() < *RetryUntil)
        StartAgain(Arguments, *RetryUntil);
    const std::string why = !display || !*display ? "Qt found no platform to show the window on"
                            : RetryUntil          ? DisplayTrouble(display)
                                                  : "Qt can't use the X display \"" + std::string(display) + "\"";
    const std::string text = NoDisplayMessage(Program, why);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    // Qt is half made: nothing of it may run on.
    ::_exit(1);
}

}  // namespace

QtStartWithoutAbort::QtStartWithoutAbort(const std::string& program, char** argv,
                                         std::optional<std::chrono::steady_clock::time_point> retryUntil) {
    std::lock_guard lock(Lock);
    Program = program;
    Arguments = argv;
    RetryUntil = retryUntil;
    Previous = qInstallMessageHandler(Hold);
}

QtStartWithoutAbort::~QtStartWithoutAbort() {
    std::vector<Held> messages;
    {
        std::lock_guard lock(Lock);
        qInstallMessageHandler(Previous);
        messages.swap(Messages);
    }
    for (const Held& held : messages) Pass(held);
}
