#include "ProtocolNames.h"

#include "DialogProtocol.h"
#include "DollarProtocol.h"
#include "Ecr8217Protocol.h"
#include "NciProtocol.h"
#include "SicsProtocol.h"
#include "SmaProtocol.h"
#include "ToledoProtocol.h"

namespace {

template <class P>
std::unique_ptr<Protocol> Plain(const ProtocolSettings&) {
    return std::make_unique<P>();
}

// A protocol made with its own part of the settings.
template <class P, auto Part>
std::unique_ptr<Protocol> With(const ProtocolSettings& settings) {
    return std::make_unique<P>(settings.*Part);
}

template <NciProtocol::Dialect D>
std::unique_ptr<Protocol> Nci(const ProtocolSettings&) {
    return std::make_unique<NciProtocol>(D);
}

using R = LoadRule;
using S = ProtocolSettings;

const ProtocolEntry Table[] = {
    {"dollar", Plain<DollarProtocol>, R::WindowRange,
     "any read holding \"$\" gets the load as \"012.345\" + CR (the default; load 0 to 15.000 kg)"},
    {"sics", With<SicsProtocol, &S::sics>, R::TwiceCapacity,
     "MT-SICS levels 0 and 1, I10 I11 SIU SIX1 SNR SU, lines ending CR LF"},
    {"nci", Nci<NciProtocol::Dialect::Standard>, R::TwiceCapacity, "NCI standard: W S Z H T U"},
    {"ecr", Nci<NciProtocol::Dialect::Ecr>, R::TwiceCapacity, "NCI with \"S\" status lines, a weight only when valid"},
    {"ecr8217", With<Ecr8217Protocol, &S::ecr8217>, R::TwiceCapacity,
     "8217 demand: W H Z T<CR> T<5 digits><CR> C A B E F, no terminator"},
    {"sma", With<SmaProtocol, &S::sma>, R::TwiceCapacity, "SMA SCP-0499 level 1 and common level 2"},
    {"toledo", With<ToledoProtocol, &S::toledo>, R::TwiceCapacity,
     "Toledo continuous: an 18-byte frame 10 times a second"},
    {"dialog", With<DialogProtocol, &S::dialog>, R::TwiceCapacity,
     "Dialog 06 (or 02, 04 with --set dialog-variant=): price records, ENQ, the scale computes the price"},
};

}  // namespace

LineSettings ProtocolEntry::DefaultLine(const ProtocolSettings& settings) const { return make(settings)->DefaultLine(); }

std::span<const ProtocolEntry> Protocols() { return Table; }

const ProtocolEntry* FindProtocol(std::string_view name) {
    for (const ProtocolEntry& entry : Table)
        if (entry.name == name) return &entry;
    return nullptr;
}

std::string ProtocolNameList() {
    std::string list;
    for (const ProtocolEntry& entry : Table) list += (list.empty() ? "" : ", ") + std::string(entry.name);
    return list;
}

std::unique_ptr<Protocol> MakeProtocol(std::string_view name, const ProtocolSettings& settings) {
    const ProtocolEntry* entry = FindProtocol(name);
    return entry ? entry->make(settings) : nullptr;
}
