#pragma once

#include "RuntimeChange.h"
#include "RuntimeState.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// A change as the control interface's PUT /state takes it ({"load": "1.250"},
// {"tare": true}, {"protocol": "sics"}, ...), read against the state it is to
// change; nothing, with `error` saying which field is wrong, otherwise.
std::optional<RuntimeChange> ParseJsonChange(const nlohmann::json& fields, const RuntimeState& state,
                                             std::string& error);
