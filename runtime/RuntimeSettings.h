#pragma once

#include "ProtocolSettings.h"
#include "RuntimeChange.h"
#include "ScaleSettings.h"

#include <string>

// How a scale starts: stopped, with this protocol, line, scale and load.
struct RuntimeSettings {
    std::string protocol = "dollar";  // a name MakeProtocol knows
    LineOverride line;
    ScaleSettings scale;
    ProtocolSettings protocols;  // kept across protocol switches
    Mass load = 0;               // on the platter from power-up
    char separator = '.';
};
