/*
 * Finds a setting's text, the user's own if given and the declared default otherwise.
 */
#include "ProtocolSettings.h"

#include <stdexcept>

const std::string* ProtocolSettings::Find(std::string_view name) const {
    const auto found = FValues.find(name);
    return found == FValues.end() ? nullptr : &found->second;
}

// The reference points into the given or the declared settings, so both must outlive its use.
const std::string& SettingValues::Text(std::string_view name) const {
    if (const std::string* given = FGiven.Find(name)) return *given;
    for (const ProtocolSetting& setting : FDeclared)
        if (setting.name == name) return setting.fallback;
    throw std::logic_error("no setting " + std::string(name));
}

long long SettingValues::Number(std::string_view name) const {
    // Text that isn't 1 to 12 digits counts as 0.
    const long long value = SettingNumber(Text(name), 0, 999'999'999'999);
    return value < 0 ? 0 : value;
}
