#pragma once

#include "ProtocolSettings.h"
#include "ScaleSettings.h"

#include <string>

// The settings --set NAME=VALUE reaches, beyond the unit, capacity and
// division of their own options.
struct Tunables {
    ScaleSettings scale;
    ProtocolSettings protocols;
};

// Sets NAME=VALUE in `tunables`; the error, naming every setting when the
// name is unknown, or empty when it is set.
std::string ApplySetting(const std::string& assignment, Tunables& tunables);
// One line a setting, "  name=default (unconfirmed)", for --help.
std::string SettingsTable();
