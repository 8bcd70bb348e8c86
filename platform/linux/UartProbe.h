#pragma once

#include <functional>
#include <string>

// What asking a serial device for its UART tells: the error that stopped the
// question (0 when none) and the UART type (PORT_UNKNOWN when there is none).
struct UartProbeResult {
    int error = 0;
    int type = 0;
};

using UartProbe = std::function<UartProbeResult(const std::string& devicePath)>;

// Opens the device without becoming its controlling process and asks it with
// TIOCGSERIAL.
UartProbeResult ProbeUart(const std::string& devicePath);
