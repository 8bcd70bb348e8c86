#include "UartProbe.h"

#include "linux/Descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

UartProbeResult ProbeUart(const std::string& devicePath) {
    // Non-blocking, so a line without carrier doesn't hold the scan.
    const Descriptor fd(::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) return {errno, PORT_UNKNOWN};
    serial_struct info{};
    if (::ioctl(fd.Get(), TIOCGSERIAL, &info) != 0) return {errno, PORT_UNKNOWN};
    return {0, info.type};
}
