// Sockets are descriptors: the port's own wait.
#include "SocketWait.h"

#include "DescriptorWait.h"

// Takes at most two sockets. A place left empty is passed on as -1, so a list holding just 7
// becomes {7, -1}.
SerialPort::WaitEnd WaitForSockets(std::initializer_list<std::intptr_t> sockets, const StopEvent& stop,
                                   const StopEvent& wake, unsigned milliseconds) {
    const std::intptr_t* s = sockets.begin();
    const int first = sockets.size() > 0 ? static_cast<int>(s[0]) : -1;
    const int second = sockets.size() > 1 ? static_cast<int>(s[1]) : -1;
    return WaitForDescriptors({first, second}, stop, milliseconds, &wake);
}
