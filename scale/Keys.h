#pragma once

#include <optional>
#include <string_view>

// A key on the scale itself, as an operator presses it.
enum class Key { Tare, Zero, Print, Home };

// What the keys do, as a host sets it (MT-SICS K, whose numbers these are):
// run their functions, as after power-on; nothing; only tell the host; run
// them and tell the host.
enum class KeyMode { Run = 1, Off = 2, Report = 3, RunAndReport = 4 };

// What one press came to.
enum class KeyResult {
    Done,        // its function ran
    Refused,     // its function couldn't run now (in motion, out of range)
    NoFunction,  // the key does nothing here
    Off,         // the host took the keys away
    Reported,    // only the host was told
};

// "tare", "zero", "print", "home", as commands name the keys.
std::string_view KeyName(Key key);
std::optional<Key> ParseKey(std::string_view name);
