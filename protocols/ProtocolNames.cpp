/*
 * Lists the protocol names and turns a name into a new protocol object, handing over that
 * protocol's part of the settings where it has one.
 */
#include "ProtocolNames.h"

#include "DollarProtocol.h"
#include "Ecr8217Protocol.h"
#include "NciProtocol.h"
#include "SicsProtocol.h"
#include "SmaProtocol.h"
#include "ToledoProtocol.h"

// Built on the first call and kept until the program ends, so the reference stays valid.
const std::vector<std::string>& ProtocolNames() {
    static const std::vector<std::string> names = {"dollar", "sics", "nci", "ecr", "ecr8217", "sma", "toledo"};
    return names;
}

// Names match exactly, case included. A new protocol needs both a branch here and an entry in the
// list above; an unknown name yields null, which callers must check.
std::unique_ptr<Protocol> MakeProtocol(std::string_view name, const ProtocolSettings& settings) {
    if (name == "dollar") return std::make_unique<DollarProtocol>();
    if (name == "sics") return std::make_unique<SicsProtocol>(settings.sics);
    if (name == "nci") return std::make_unique<NciProtocol>(NciProtocol::Dialect::Standard);
    if (name == "ecr") return std::make_unique<NciProtocol>(NciProtocol::Dialect::Ecr);
    if (name == "ecr8217") return std::make_unique<Ecr8217Protocol>(settings.ecr8217);
    if (name == "sma") return std::make_unique<SmaProtocol>(settings.sma);
    if (name == "toledo") return std::make_unique<ToledoProtocol>(settings.toledo);
    return nullptr;
}
