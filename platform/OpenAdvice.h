#pragma once

#include <string>

// What a user can do about an error that SerialPort::Open reported, in a few
// words ("close the other program first"); empty when there is nothing to add
// to the system's own words.
std::string OpenAdvice(int error);
