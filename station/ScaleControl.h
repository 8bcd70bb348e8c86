#pragma once

#include "Commands.h"
#include "Control.h"
#include "FaultControl.h"
#include "ScaleRuntime.h"

#include <functional>
#include <string>

class ScenarioDesk;

// The running scale as standard input, scenarios and the HTTP interface see
// it: their commands and JSON read into typed changes of the runtime, and
// the runtime's state written back as JSON and status lines. Main thread only.
class ScaleControl final : public Control {
public:
    explicit ScaleControl(ScaleRuntime& runtime) : FRuntime(runtime) {}

    // Runs after the answer to "quit".
    void OnQuit(std::function<void()> handler) { FOnQuit = std::move(handler); }

    const ScaleRuntime& Runtime() const { return FRuntime; }
    // Where the fault commands go; without, they are refused. It must
    // outlive this or be unset first.
    void UseFaults(FaultControl* faults) { FFaults = faults; }
    // Where the scenario routes go; null for none. It must outlive this or be unset first.
    void UseScenarios(ScenarioDesk* desk) { FScenarios = desk; }

    // A scale whose state nothing here can change (a tap's real scale, a
    // replay): its changes and keys are refused with `why`; faults, start,
    // stop and status still work.
    void UseFixedScale(std::string why) { FFixed = std::move(why); }

    // One command, already read; a quit runs the quit handler.
    Outcome Perform(const Command& command);

    std::string Execute(const std::string& line) override;
    Result Change(const nlohmann::json& fields) override;
    Result PressKey(const nlohmann::json& body) override;
    Result Start() override;
    Result Stop() override;
    nlohmann::json State() const override;
    Result ChangeFaults(const nlohmann::json& fields) override;
    Result Unplug(const nlohmann::json& body) override;
    Result Plug() override;
    Result LoadScenario(const nlohmann::json& body) override;
    Result PlayScenario(bool play) override;
    nlohmann::json ScenarioState() const override;

private:
    std::string StatusLine() const;
    Outcome Press(Key key, bool held);

    ScaleRuntime& FRuntime;
    std::function<void()> FOnQuit;
    FaultControl* FFaults = nullptr;
    ScenarioDesk* FScenarios = nullptr;
    std::string FFixed;
};
