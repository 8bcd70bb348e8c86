#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>

struct xcb_connection_t;

// Notices that the display is gone before Qt ends the program. Qt's X11
// platform then calls exit(1) from inside its loop, which skips everything
// the loop's end would do; its last act before that is a warning, and a fatal
// error (Wayland's loss) is a message too. On such a message on the main
// thread `onLoss` runs once, while the program is still whole. Create it
// after the application object, and one at a time.
class QtDisplayLoss {
public:
    explicit QtDisplayLoss(std::function<void()> onLoss);
    ~QtDisplayLoss();
    QtDisplayLoss(const QtDisplayLoss&) = delete;
    QtDisplayLoss& operator=(const QtDisplayLoss&) = delete;

private:
    static void Message(QtMsgType type, const QMessageLogContext& context, const QString& text);
    bool Lost(QtMsgType type) const;

    std::function<void()> FOnLoss;
    xcb_connection_t* FConnection = nullptr;
    std::atomic<QtMessageHandler> FPrevious{nullptr};
};
