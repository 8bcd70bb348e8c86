/*
 * A 10 ms timer looks through the top-level windows, copies what each visible message box shows
 * into a list and then clicks its OK button. The timer needs a running event loop; the one a modal
 * box runs will do, so a caller blocked on the box is released. Tests read the list afterwards.
 */
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

// Reads and closes every error box that opens while it exists, as a user
// who presses OK would.
class ErrorBoxWatcher {
public:
    struct Box {
        std::string text;
        std::string caption;
        QMessageBox::Icon icon;
        bool applicationModal;
        int buttons;
    };

    ErrorBoxWatcher() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start(10);
    }

    const std::vector<Box>& boxes() const { return FBoxes; }

private:
    void Poll() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible()) continue;
            FBoxes.push_back({box->text().toStdString(), box->windowTitle().toStdString(), box->icon(),
                              box->windowModality() == Qt::ApplicationModal,
                              static_cast<int>(box->buttons().size())});
            // Comes after the copy, since the click closes the box. The box must have an OK
            // button: button() gives null otherwise.
            box->button(QMessageBox::Ok)->click();
        }
    }

    QTimer FTimer;
    std::vector<Box> FBoxes;
};
