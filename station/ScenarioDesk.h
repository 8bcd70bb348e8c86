#pragma once

#include "AsioContext.h"
#include "Outcome.h"
#include "Scenario.h"
#include "ScenarioPlayer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class ScaleControl;
class TrafficLog;

// The one scenario a running scale plays: the --scenario file, or one loaded
// over the control interface, played and paused from there. Main thread only.
class ScenarioDesk {
public:
    ScenarioDesk(boost::asio::io_context& context, ScaleControl& control, TrafficLog& log);

    // Checked in full against the scale as it is now, then in place of the
    // one before, paused at its first step. Nothing changes when it is wrong.
    Outcome Load(const std::string& name, const std::string& content);
    // Plays `scenario` from now.
    void Play(Scenario scenario);
    // Once played to its end, plays it again from its first step.
    Outcome Play();
    Outcome Pause();

    // {"name", "steps": [{"at": ms, "line", "command"}], "next", "playing",
    //  "finished", "loaded"}; null before any.
    nlohmann::json State() const;
    // The same without the steps, small enough to send on every change;
    // "loaded" counts the scenarios loaded, so a new one is seen.
    nlohmann::json Summary() const;
    // Runs after a load, a play or pause, and each step.
    void OnChange(std::function<void()> handler) { FOnChange = std::move(handler); }

private:
    void Put(Scenario scenario, bool playing);
    void Changed() const;

    boost::asio::io_context& FContext;
    ScaleControl& FControl;
    TrafficLog& FLog;
    std::optional<ScenarioPlayer> FPlayer;
    std::uint64_t FLoaded = 0;
    std::function<void()> FOnChange;
};
