#pragma once

#include "Protocol.h"
#include "ProtocolSetting.h"
#include "ProtocolSettings.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How far the load may go under a protocol.
enum class LoadRule {
    WindowRange,    // the window's 0 to 15.000 kg, whatever the scale's capacity
    TwiceCapacity,  // 0 to twice the capacity, for overloads
};

// One protocol, by the name hosts' users pick it by, with the settings it
// offers. Written in C++ or described by a file, each is one row like this.
struct ProtocolEntry {
    std::string name;
    std::function<std::unique_ptr<Protocol>(const SettingValues&)> make;
    LoadRule loads = LoadRule::TwiceCapacity;
    std::string help;  // one line for --help, after the name and the line
    std::vector<ProtocolSetting> settings;
    std::string file;  // the file a user's protocol was read from; empty for one built in

    // The line it runs on unless told otherwise: the protocol's own, which
    // may follow its settings.
    LineSettings DefaultLine(const ProtocolSettings& given = {}) const;
    std::unique_ptr<Protocol> Make(const ProtocolSettings& given = {}) const;
};

// Every protocol, the default ("dollar") first, then those written in C++,
// those built in as files and those loaded. Main thread only.
const std::deque<ProtocolEntry>& Protocols();
// Adds a loaded protocol at the end; false when its name, or one of its
// settings' names, is taken.
bool AddProtocol(ProtocolEntry entry);
// The entry of `name`, exactly as spelled; null for none.
const ProtocolEntry* FindProtocol(std::string_view name);
// The setting of `name`, whichever protocol offers it; null for none.
const ProtocolSetting* FindProtocolSetting(std::string_view name);
// "dollar, sics, ...", for messages.
std::string ProtocolNameList();
// A fresh protocol with `settings`; empty for an unknown name.
std::unique_ptr<Protocol> MakeProtocol(std::string_view name, const ProtocolSettings& settings = {});
