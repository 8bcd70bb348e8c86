#pragma once

#include "DialogSettings.h"
#include "Ecr8217Protocol.h"
#include "SicsProtocol.h"
#include "SmaProtocol.h"
#include "ToledoProtocol.h"

// Every protocol's own settings, kept together so that a switch of
// protocol keeps what the user set.
struct ProtocolSettings {
    SicsSettings sics;
    SmaSettings sma;
    ToledoSettings toledo;
    Ecr8217Settings ecr8217;
    DialogSettings dialog;
};
