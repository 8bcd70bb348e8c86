#pragma once

#include "AsioContext.h"
#include "Scenario.h"
#include "ScaleControl.h"
#include "TrafficLog.h"

#include <boost/asio/steady_timer.hpp>

// Plays a scenario's steps on the main thread at their times from the
// moment it is made, then leaves the scale as the last step left it.
class ScenarioPlayer {
public:
    ScenarioPlayer(boost::asio::io_context& context, ScaleControl& control, TrafficLog& log, Scenario scenario);
    ScenarioPlayer(const ScenarioPlayer&) = delete;
    ScenarioPlayer& operator=(const ScenarioPlayer&) = delete;

private:
    void Next();

    boost::asio::steady_timer FTimer;
    ScaleControl& FControl;
    TrafficLog& FLog;
    Scenario FScenario;
    std::size_t FNext = 0;
    std::chrono::steady_clock::time_point FStart;
};
