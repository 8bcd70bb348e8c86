#pragma once

#include "ProtocolNames.h"

#include <vector>

// The protocols built into the program as files, in the order --help lists them.
std::vector<ProtocolEntry> BuiltInFileProtocols();
