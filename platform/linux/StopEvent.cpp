// Stop events on Linux: an eventfd that becomes readable once set.
#include "StopEvent.h"

#include "Exception.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// EFD_NONBLOCK lets Reset return at once on an event that isn't set, where the read would
// otherwise block.
StopEvent::StopEvent() : FHandle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (FHandle < 0) throw EThread(std::string("Can't make a stop event: ") + std::strerror(errno));
}

StopEvent::~StopEvent() { ::close(static_cast<int>(FHandle)); }

void StopEvent::Set() noexcept {
    // A full counter is set already.
    const std::uint64_t one = 1;
    while (::write(static_cast<int>(FHandle), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void StopEvent::Reset() noexcept {
    std::uint64_t count = 0;
    // One read brings the whole count to 0: after three calls of Set, a single Reset is enough.
    while (::read(static_cast<int>(FHandle), &count, sizeof count) < 0 && errno == EINTR) {
    }
}

bool StopEvent::WaitFor(unsigned milliseconds) const noexcept {
    pollfd p{static_cast<int>(FHandle), POLLIN, 0};
    const int timeout = milliseconds == NoLimit ? -1 : static_cast<int>(milliseconds);
    int ready;
    do {
        // Polling leaves the count alone, so the event stays set for other waiters until Reset.
        ready = ::poll(&p, 1, timeout);
    } while (ready < 0 && errno == EINTR);
    return ready == 1;
}
