#pragma once

#include "Protocol.h"
#include "ProtocolSettings.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The protocols by the names hosts' users pick them by, "dollar" first as
// the default: dollar, sics, nci, ecr, ecr8217, sma, toledo.
const std::vector<std::string>& ProtocolNames();
// A fresh protocol with its default settings; empty for an unknown name.
std::unique_ptr<Protocol> MakeProtocol(std::string_view name, const ProtocolSettings& settings = {});
