#pragma once

#include "Controls.h"
#include "FormDescription.h"

#include <QFont>
#include <QPalette>

#include <functional>
#include <memory>

class QWidget;

// How a Qt control reports its event: through the window's dispatcher.
using QtEventSink = std::function<void(const TNotifyEvent&, TObject*)>;

QFont ToQFont(const TFont& font);
QColor ToQColor(TColor color, const QPalette& palette);

// Each maker builds the Qt widget for one description inside `parent`, with
// every setting applied before the event is connected, so building runs no
// handler. The returned object is the handlers' view of the widget.
std::unique_ptr<TControl> MakeQtLabel(const TControlDescription& d, QWidget* parent);
std::unique_ptr<TControl> MakeQtTrackBar(const TControlDescription& d, QWidget* parent, const QtEventSink& sink);
std::unique_ptr<TControl> MakeQtButton(const TControlDescription& d, QWidget* parent, const QtEventSink& sink);
std::unique_ptr<TControl> MakeQtComboBox(const TControlDescription& d, QWidget* parent);
std::unique_ptr<TControl> MakeQtRadioGroup(const TControlDescription& d, QWidget* parent, const QtEventSink& sink);

// The Qt widget behind a control made here.
QWidget* QtWidgetOf(TControl& control);
