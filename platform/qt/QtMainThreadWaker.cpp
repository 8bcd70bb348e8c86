#include "QtMainThreadWaker.h"

#include "Thread.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

std::atomic<int> wakeEvent{-1};

void WakeQtMainThread() {
    const int event = wakeEvent.load();
    const std::uint64_t one = 1;
    if (event >= 0 && ::write(event, &one, sizeof one) < 0) {
        // Only a full counter refuses, and then a wake-up is already due.
    }
}

}  // namespace

QtMainThreadWaker::QtMainThreadWaker() : FEvent(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (FEvent < 0) throw std::runtime_error("eventfd");
    FNotifier = std::make_unique<QSocketNotifier>(FEvent, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [event = FEvent] {
        std::uint64_t count = 0;
        if (::read(event, &count, sizeof count) < 0) {
            // Already drained: the hand-offs are served below all the same.
        }
        CheckSynchronize();
    });
    wakeEvent.store(FEvent);
    SetWakeMainThread(WakeQtMainThread);
}

QtMainThreadWaker::~QtMainThreadWaker() {
    SetWakeMainThread(nullptr);
    wakeEvent.store(-1);
    FNotifier.reset();
    ::close(FEvent);
}
