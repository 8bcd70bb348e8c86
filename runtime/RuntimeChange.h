#pragma once

#include "LineSettings.h"
#include "ScaleChange.h"

#include <optional>
#include <string>

// The line the user set over the protocol's own; nothing for the protocol's.
using LineOverride = std::optional<LineSettings>;

// A change a front end asks of a scale: the scale's own fields and the
// protocol or line it speaks on, all of it or none.
struct RuntimeChange {
    std::optional<std::string> protocol;  // a name MakeProtocol knows
    std::optional<LineOverride> line;
    ScaleChange scale;  // its limit is the runtime's to set
};
