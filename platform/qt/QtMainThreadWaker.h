#pragma once

#include <QSocketNotifier>

#include <memory>

// Wakes the Qt event loop for the link's hand-offs. A worker only writes to
// an eventfd; the main thread's notifier then runs CheckSynchronize. No Qt
// object is touched off the main thread.
class QtMainThreadWaker {
public:
    QtMainThreadWaker();
    ~QtMainThreadWaker();
    QtMainThreadWaker(const QtMainThreadWaker&) = delete;
    QtMainThreadWaker& operator=(const QtMainThreadWaker&) = delete;

private:
    int FEvent;
    std::unique_ptr<QSocketNotifier> FNotifier;
};
