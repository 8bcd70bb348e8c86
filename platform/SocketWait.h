#pragma once

#include "SerialPort.h"

#include <cstdint>
#include <initializer_list>

// Blocks until one of `sockets` (native handles; negative ones are skipped)
// is readable, has a connection to accept or has failed, `stop` or `wake` is
// set or `milliseconds` have passed. The events win when several are ready
// at once.
SerialPort::WaitEnd WaitForSockets(std::initializer_list<std::intptr_t> sockets, const StopEvent& stop,
                                   const StopEvent& wake, unsigned milliseconds);
