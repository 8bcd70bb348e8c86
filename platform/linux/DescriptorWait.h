#pragma once

#include "SerialPort.h"

#include <initializer_list>

// Blocks until one of `descriptors` is readable or reports a failure (hung
// up, an error), `stop` is set or `milliseconds` have passed. The stop wins
// when several are ready at once.
SerialPort::WaitEnd WaitForDescriptors(std::initializer_list<int> descriptors, const StopEvent& stop,
                                       unsigned milliseconds);
