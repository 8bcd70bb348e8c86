/*
 * Keeps one timer armed at a time: its handler executes the step through the session, then arms
 * the next, until the steps run out or one quits.
 */
#include "ScenarioPlayer.h"

ScenarioPlayer::ScenarioPlayer(boost::asio::io_context& context, Session& session, TrafficLog& log, Scenario scenario)
    : FTimer(context), FSession(session), FLog(log), FScenario(std::move(scenario)),
      FStart(std::chrono::steady_clock::now()) {
    Next();
}

void ScenarioPlayer::Next() {
    if (FNext == FScenario.steps.size()) {
        FLog.Event("scenario " + FScenario.file + ": played " + std::to_string(FNext) +
                   " steps; the scale keeps running");
        return;
    }
    // Measured from FStart, not from the previous step, so delays don't add up.
    FTimer.expires_at(FStart + FScenario.steps[FNext].at);
    FTimer.async_wait([this](const boost::system::error_code& error) {
        // A cancelled wait, as when the player is destroyed, must not touch its members.
        if (error) return;
        const ScenarioStep& step = FScenario.steps[FNext++];
        // Checked in advance; a command from stdin or HTTP since may still
        // have made it impossible.
        const std::string answer = FSession.Execute(step.command);
        if (answer.rfind("error: ", 0) == 0)
            FLog.Event("scenario " + FScenario.file + ":" + std::to_string(step.line) + ": " + answer);
        if (answer != "ok quit") Next();
    });
}
