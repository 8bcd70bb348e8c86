#pragma once

#include "Controls.h"

#include <QWidget>

#include <string>

// Lets the window find the widget of any control without knowing its kind.
class QtWidgetHolder {
public:
    virtual ~QtWidgetHolder() = default;
    virtual QWidget* qwidget() const = 0;
};

// Common part of the Qt controls: the name and the widget, which its parent
// window owns.
template <class Interface, class Widget>
class QtHeldControl : public Interface, public QtWidgetHolder {
public:
    QtHeldControl(std::string name, Widget* widget) : FName(std::move(name)), FWidget(widget) {}

    const std::string& Name() const override { return FName; }
    Widget* widget() const { return FWidget; }
    QWidget* qwidget() const override { return FWidget; }

private:
    std::string FName;
    Widget* FWidget;
};
