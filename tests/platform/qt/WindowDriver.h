#pragma once

#include "PtyPair.h"
#include "QtLoop.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <string>

// The shown main window's widget of that name; null when there is none.
template <class Widget>
Widget* FindInMainWindow(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "frmMain" && top->isVisible())
            if (auto* widget = top->findChild<Widget*>(name)) return widget;
    return nullptr;
}

// The user's press, dispatched by the toolkit, which reports what the handler raises.
inline void PressIniciar() { FindInMainWindow<QPushButton>("btnIniciar")->click(); }

// The host's request and the window's 8-byte answer, through the real event loop.
inline std::string Exchange(const PtyPair& host, const std::string& request) {
    using namespace std::chrono_literals;
    host.Send(request);
    std::string reply;
    RunLoopUntil([&] {
        reply += host.ReceiveExactly(8 - reply.size(), 20ms);
        return reply.size() >= 8;
    });
    return reply;
}
