#pragma once

#include "Control.h"

#include <nlohmann/json.hpp>

#include <string_view>

class ControlPages;

// The scales of a run that names them, each addressed as /scales/NAME/...
// with one scale's routes and pages beneath: /scales/lane1/state,
// /scales/lane1/faults, /scales/lane1/ (its panel), /scales/lane1/live.
class ControlScales {
public:
    struct Scale {
        Control* control = nullptr;  // null: no scale of that name
        ControlPages* pages = nullptr;
    };

    virtual ~ControlScales() = default;
    // GET /scales: one object a scale, in the run's order.
    virtual nlohmann::json List() const = 0;
    virtual Scale Find(std::string_view name) = 0;
};
