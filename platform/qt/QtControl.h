#pragma once

#include "Controls.h"

#include <QWidget>

#include <string>

// Common part of the Qt controls: the name and the widget, which its parent
// window owns.
template <class Interface, class Widget>
class QtControl : public Interface {
public:
    QtControl(std::string name, Widget* widget) : FName(std::move(name)), FWidget(widget) {}

    const std::string& Name() const override { return FName; }
    Widget* widget() const { return FWidget; }

private:
    std::string FName;
    Widget* FWidget;
};

// Lets the window find the widget of any control without knowing its kind.
class QtWidgetHolder {
public:
    virtual ~QtWidgetHolder() = default;
    virtual QWidget* qwidget() const = 0;
};

template <class Interface, class Widget>
class QtHeldControl : public QtControl<Interface, Widget>, public QtWidgetHolder {
public:
    using QtControl<Interface, Widget>::QtControl;
    QWidget* qwidget() const override { return this->widget(); }
};
