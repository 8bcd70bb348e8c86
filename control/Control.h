#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The running scale as its control inputs see it: lines on standard input
// and requests to the HTTP interface. Main thread only.
class Control {
public:
    struct Result {
        bool ok = true;
        std::string error;  // what was wrong, when not ok; nothing changed then
        // Refused for what the scale is doing, not for what was asked.
        bool conflict = false;
    };

    virtual ~Control() = default;

    // One line of standard input; the one answer line without its newline:
    // "ok ..." or "error: ...".
    virtual std::string Execute(const std::string& line) = 0;
    // Applies every field of `fields` ({"grams": 1234}, {"kg": 1.234},
    // {"separator": "comma"}, ...) or, when any is wrong, none of them.
    virtual Result Change(const nlohmann::json& fields) = 0;
    // An operator's press of a key on the scale: {"key": "tare"}, with
    // "held": true for a press of about 2 s.
    virtual Result PressKey(const nlohmann::json&) { return {false, "this scale has no keys"}; }
    virtual Result Start() = 0;
    virtual Result Stop() = 0;
    // {"grams": 1234, "text": "001.234", "separator": "point", "running": true,
    //  "where": "...", "requests": 10, "replies": 9, ...}
    virtual nlohmann::json State() const = 0;
    // The fault settings ({"delay_ms": 50, "drop": 0.1, ...}), all or none.
    virtual Result ChangeFaults(const nlohmann::json& /*fields*/) { return WithoutFaults(); }
    // The line pulled, {"seconds": 1.5} or {} for until plugged.
    virtual Result Unplug(const nlohmann::json& /*body*/) { return WithoutFaults(); }
    virtual Result Plug() { return WithoutFaults(); }

    // The scenario played from here, where one can be: loaded from
    // {"name": "steps.txt", "text": "1.5 load 1.250\n..."}, then played and
    // paused; its state with its steps, null before any.
    virtual Result LoadScenario(const nlohmann::json& /*body*/) { return NoScenarios(); }
    virtual Result PlayScenario(bool /*play*/) { return NoScenarios(); }
    virtual nlohmann::json ScenarioState() const { return nullptr; }

private:
    static Result WithoutFaults() { return {false, "this scale takes no faults"}; }
    static Result NoScenarios() { return {false, "no scenario is played here"}; }
};
