#include "ScenarioPlayer.h"

ScenarioPlayer::ScenarioPlayer(boost::asio::io_context& context, ScaleControl& control, TrafficLog& log,
                               Scenario scenario)
    : FTimer(context), FControl(control), FLog(log), FScenario(std::move(scenario)),
      FStart(std::chrono::steady_clock::now()) {
    Next();
}

void ScenarioPlayer::Next() {
    if (FNext == FScenario.steps.size()) {
        FLog.Event("scenario " + FScenario.file + ": played " + std::to_string(FNext) +
                   " steps; the scale keeps running");
        return;
    }
    FTimer.expires_at(FStart + FScenario.steps[FNext].at);
    FTimer.async_wait([this](const boost::system::error_code& error) {
        if (error) return;
        const ScenarioStep& step = FScenario.steps[FNext++];
        // Checked in advance; a command from stdin or HTTP since may still
        // have made it impossible, so it is read against the scale as it is now.
        std::string why;
        const auto command = ParseCommand(step.command, FControl.Runtime().State(), why);
        const Outcome outcome = command ? FControl.Perform(*command) : Outcome{false, why};
        if (!outcome.ok)
            FLog.Event("scenario " + FScenario.file + ":" + std::to_string(step.line) + ": error: " + outcome.error);
        if (step.kind != Command::Kind::Quit) Next();
    });
}
