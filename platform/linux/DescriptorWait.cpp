#include "DescriptorWait.h"

#include <array>
#include <cerrno>
#include <poll.h>

SerialPort::WaitEnd WaitForDescriptors(std::initializer_list<int> descriptors, const StopEvent& stop,
                                       unsigned milliseconds, const StopEvent* wake) {
    // The events and a port, or a listener and its host: never more.
    std::array<pollfd, 4> waited{};
    std::size_t count = 0;
    waited[count++] = {static_cast<int>(stop.Handle()), POLLIN, 0};
    waited[count++] = {wake ? static_cast<int>(wake->Handle()) : -1, POLLIN, 0};
    for (const int fd : descriptors)
        if (fd >= 0 && count < waited.size()) waited[count++] = {fd, POLLIN, 0};
    const int timeout = milliseconds == StopEvent::NoLimit ? -1 : static_cast<int>(milliseconds);
    // A signal ends the wait early; the caller polls and waits again.
    if (::poll(waited.data(), count, timeout) <= 0) return SerialPort::WaitEnd::Quiet;
    if (waited[0].revents != 0 || waited[1].revents != 0) return SerialPort::WaitEnd::Quiet;
    bool readable = false;
    for (std::size_t i = 2; i < count; ++i) {
        if (waited[i].revents & (POLLERR | POLLHUP | POLLNVAL)) return SerialPort::WaitEnd::Failed;
        if (waited[i].revents & POLLIN) readable = true;
    }
    return readable ? SerialPort::WaitEnd::Readable : SerialPort::WaitEnd::Quiet;
}
