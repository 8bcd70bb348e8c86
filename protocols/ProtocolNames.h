#pragma once

#include "Protocol.h"
#include "ProtocolSettings.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

// How far the load may go under a protocol.
enum class LoadRule {
    WindowRange,    // the window's 0 to 15.000 kg, whatever the scale's capacity
    TwiceCapacity,  // 0 to twice the capacity, for overloads
};

// One protocol, by the name hosts' users pick it by.
struct ProtocolEntry {
    std::string_view name;
    std::unique_ptr<Protocol> (*make)(const ProtocolSettings&);
    LoadRule loads;
    std::string_view help;  // one line for --help, after the name and the line

    // The line it runs on unless told otherwise: the protocol's own, which
    // may follow its settings.
    LineSettings DefaultLine(const ProtocolSettings& settings = {}) const;
};

// Every protocol, the default ("dollar") first.
std::span<const ProtocolEntry> Protocols();
// The entry of `name`, exactly as spelled; null for none.
const ProtocolEntry* FindProtocol(std::string_view name);
// "dollar, sics, ...", for messages.
std::string ProtocolNameList();
// A fresh protocol with `settings`; empty for an unknown name.
std::unique_ptr<Protocol> MakeProtocol(std::string_view name, const ProtocolSettings& settings = {});
