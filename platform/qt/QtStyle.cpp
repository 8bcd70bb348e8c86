/*
 * Translates the program's fonts and colours into Qt's and finds the QWidget behind a control.
 */
#include "QtControls.h"

#include "QtControl.h"

#include <QColor>

QFont ToQFont(const TFont& font) {
    QFont result(QString::fromStdString(font.Name));
    // Negative: character height in pixels, the em size Qt's pixel size means.
    result.setPixelSize(font.Height < 0 ? -font.Height : font.Height);
    result.setBold(false);
    return result;
}

QColor ToQColor(TColor color, const QPalette& palette) {
    switch (color) {
        case TColor::clBtnFace: return palette.color(QPalette::Button);
        case TColor::clWindowText: return palette.color(QPalette::WindowText);
        case TColor::clBlack: return Qt::black;
        case TColor::clRed: return Qt::red;
    }
    // A colour not listed above falls back to the palette's window background.
    return palette.color(QPalette::Window);
}

QWidget* QtWidgetOf(TControl& control) {
    // Checked at run time: a control that is no QtWidgetHolder gives nullptr.
    auto* holder = dynamic_cast<QtWidgetHolder*>(&control);
    return holder ? holder->qwidget() : nullptr;
}
