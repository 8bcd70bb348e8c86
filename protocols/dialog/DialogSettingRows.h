#pragma once

#include "DialogSettings.h"
#include "ProtocolSetting.h"
#include "ProtocolSettings.h"

#include <vector>

// The settings the Dialog scale offers to --set, with their defaults.
std::vector<ProtocolSetting> DialogSettingRows();
// The Dialog scale's settings from the values given (each checked by its row).
DialogSettings DialogSettingsOf(const SettingValues& values);
