#pragma once

#include <string>

// Whether an operation on the scale took place; when not, nothing changed
// and `error` says why in a sentence a user can act on.
struct Outcome {
    bool ok = true;
    std::string error;
};
