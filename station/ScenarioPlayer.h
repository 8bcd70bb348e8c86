#pragma once

#include "AsioContext.h"
#include "Scenario.h"
#include "ScaleControl.h"
#include "TrafficLog.h"

#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <functional>
#include <memory>

// Plays a scenario's steps on the main thread at their times from the
// moment it is made (or, made paused, from the first Play), then leaves the
// scale as the last step left it. A pause stops its clock: the steps after
// it keep their distance from the ones before.
class ScenarioPlayer {
public:
    ScenarioPlayer(boost::asio::io_context& context, ScaleControl& control, TrafficLog& log, Scenario scenario,
                   bool playing = true);
    ScenarioPlayer(const ScenarioPlayer&) = delete;
    ScenarioPlayer& operator=(const ScenarioPlayer&) = delete;

    // Nothing to do when playing, or when every step is played.
    void Play();
    void Pause();

    const Scenario& Played() const { return FScenario; }
    bool Playing() const { return FPlaying; }
    // The index of the step that comes next; the number of steps at the end.
    std::size_t NextStep() const { return FNext; }
    bool Finished() const { return FNext == FScenario.steps.size(); }
    // Runs after each step, and at the end.
    void OnStep(std::function<void()> handler) { FOnStep = std::move(handler); }

private:
    void Next();
    void PlayStep();

    boost::asio::steady_timer FTimer;
    ScaleControl& FControl;
    TrafficLog& FLog;
    Scenario FScenario;
    std::size_t FNext = 0;
    bool FPlaying = false;
    // Where the scenario's clock stood at the last pause.
    std::chrono::steady_clock::duration FElapsed{};
    std::chrono::steady_clock::time_point FStart;
    std::uint64_t FWaits = 0;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    std::function<void()> FOnStep;
};
