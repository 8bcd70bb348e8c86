/*
 * Hooks Qt's message handler to learn that the display is gone. Each message is passed on first,
 * then checked against the X connection's state. The static handler reaches the one live object
 * through `watching`.
 */
#include "QtDisplayLoss.h"

#include "Thread.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <utility>

namespace {

std::atomic<QtDisplayLoss*> watching{nullptr};

}  // namespace

QtDisplayLoss::QtDisplayLoss(std::function<void()> onLoss) : FOnLoss(std::move(onLoss)) {
    // Null on platforms other than X11; then only a fatal message counts as a loss.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        FConnection = x11->connection();
    // Set before the handler is installed, so that its first message finds the object.
    watching.store(this);
    FPrevious = qInstallMessageHandler(&QtDisplayLoss::Message);
}

QtDisplayLoss::~QtDisplayLoss() {
    qInstallMessageHandler(FPrevious.load());
    watching.store(nullptr);
}

bool QtDisplayLoss::Lost(QtMsgType type) const {
    if (type == QtFatalMsg) return true;
    return type != QtDebugMsg && type != QtInfoMsg && FConnection && xcb_connection_has_error(FConnection);
}

void QtDisplayLoss::Message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QtDisplayLoss* self = watching.load();
    // Qt's own words first, as they would have come.
    if (QtMessageHandler previous = self ? self->FPrevious.load() : nullptr) {
        previous(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
    if (!self || !IsMainThread() || !self->Lost(type)) return;
    // Emptied before the call, so that a message raised inside `onLoss` can't run it again.
    if (auto onLoss = std::exchange(self->FOnLoss, nullptr)) onLoss();
}
