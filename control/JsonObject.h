#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// A request body read as one JSON object, checked before anything acts on
// it: valid UTF-8, numbers that fit a double, no field twice in one object
// (which one would win is a guess the sender can't see), and nesting no
// deeper than MaxDepth, so that nothing downstream recurses without bound.
struct JsonObject {
    static constexpr int MaxDepth = 32;

    nlohmann::json value;  // an object when `error` is empty
    std::string error;     // what was wrong, for the sender
};

JsonObject ParseJsonObject(std::string_view text);
