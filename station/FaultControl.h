#pragma once

#include "AsioContext.h"
#include "Cable.h"
#include "FaultCommand.h"
#include "FaultStage.h"
#include "FineTimers.h"
#include "Outcome.h"
#include "ScaleRuntime.h"
#include "SeededRandom.h"

#include <boost/asio/steady_timer.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

// The faults of one running scale as its commands set them: the settings of
// its FaultStage, the cable pulled and plugged back, the power switched.
// Each unplug, plug and power event is told to the event handler (the log).
// Main thread only.
class FaultControl {
public:
    using EventHandler = std::function<void(const std::string&)>;

    FaultControl(boost::asio::io_context& context, ScaleRuntime& runtime, FaultStage& stage, Cable& cable,
                 const SeededRandom& random, EventHandler onEvent);
    FaultControl(const FaultControl&) = delete;
    FaultControl& operator=(const FaultControl&) = delete;

    // Runs after any fault, plug or power change, for those who show them.
    void OnChange(std::function<void()> handler) { FOnChange = std::move(handler); }

    Outcome Perform(const FaultCommand& command);
    // PUT /faults: the fields of ParseFaultFields and `powered`, all or none.
    Outcome Change(const nlohmann::json& fields);
    // POST /unplug: {"seconds": S} or {}.
    Outcome Unplug(const nlohmann::json& body);

    bool Plugged() const { return FPlugged; }
    bool Powered() const { return FPowered; }
    // A start must wait for the plug, whatever the line; a stop keeps the
    // scale stopped after it.
    bool HoldsStart() const { return !FPlugged; }
    void Stopped();

    // The faults in force, with the names of PUT /faults, and plugged,
    // powered and the seed.
    nlohmann::json State() const;
    // "delay_ms=50 jitter_ms=0 ... seed=42", for the answer on standard input.
    std::string StatusLine() const;

private:
    Outcome Apply(const FaultCommand& command);
    void Changed() const;
    Outcome Pull(std::optional<double> seconds);
    Outcome PlugBack();
    Outcome Power(bool on);
    void Answer();
    // Paced bytes and delays want timers finer than a system tick.
    void KeepTimersFine();

    boost::asio::steady_timer FPlugTimer;
    ScaleRuntime& FRuntime;
    FaultStage& FStage;
    Cable& FCable;
    const SeededRandom& FRandom;
    EventHandler FOnEvent;
    std::function<void()> FOnChange;
    bool FPlugged = true;
    bool FPowered = true;
    std::optional<FineTimers> FFineTimers;
};
