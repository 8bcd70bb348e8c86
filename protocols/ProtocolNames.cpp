#include "ProtocolNames.h"

#include "DollarProtocol.h"
#include "Ecr8217Protocol.h"
#include "NciProtocol.h"
#include "SicsProtocol.h"
#include "SmaProtocol.h"
#include "ToledoProtocol.h"

const std::vector<std::string>& ProtocolNames() {
    static const std::vector<std::string> names = {"dollar", "sics", "nci", "ecr", "ecr8217", "sma", "toledo"};
    return names;
}

std::unique_ptr<Protocol> MakeProtocol(std::string_view name) {
    if (name == "dollar") return std::make_unique<DollarProtocol>();
    if (name == "sics") return std::make_unique<SicsProtocol>();
    if (name == "nci") return std::make_unique<NciProtocol>(NciProtocol::Dialect::Standard);
    if (name == "ecr") return std::make_unique<NciProtocol>(NciProtocol::Dialect::Ecr);
    if (name == "ecr8217") return std::make_unique<Ecr8217Protocol>();
    if (name == "sma") return std::make_unique<SmaProtocol>();
    if (name == "toledo") return std::make_unique<ToledoProtocol>();
    return nullptr;
}
