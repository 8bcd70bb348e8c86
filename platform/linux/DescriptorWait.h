#pragma once

#include "SerialPort.h"

#include <initializer_list>

// Blocks until one of `descriptors` is readable or reports a failure (hung
// up, an error), `stop` or `wake` (if any) is set or `milliseconds` have
// passed. The events win when several are ready at once.
SerialPort::WaitEnd WaitForDescriptors(std::initializer_list<int> descriptors, const StopEvent& stop,
                                       unsigned milliseconds, const StopEvent* wake = nullptr);
