#pragma once

#include "PortError.h"

#include <string>

// What a user can do about a port that didn't open, in a few words ("end
// that program first"); empty when there is nothing to add to the system's
// own words.
std::string OpenAdvice(PortError::Kind kind);

// The system's words followed by the advice in brackets, when there is any.
std::string OpenReasonWithAdvice(const PortError& why);
