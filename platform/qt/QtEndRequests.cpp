#include "QtEndRequests.h"

#include <QApplication>

QtEndRequests::QtEndRequests() : FNotifier(FSignals.Descriptor(), QSocketNotifier::Read) {
    QObject::connect(&FNotifier, &QSocketNotifier::activated, [this] {
        if (!FSignals.Take() || FRequested) return;
        FRequested = true;
        QApplication::closeAllWindows();
        // Also ends an error box's loop, and a window that stayed open.
        QCoreApplication::exit(0);
    });
}
