#include "BuiltInFiles.h"

std::vector<ProtocolEntry> BuiltInFileProtocols() { return {}; }
