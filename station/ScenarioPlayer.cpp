#include "ScenarioPlayer.h"

ScenarioPlayer::ScenarioPlayer(boost::asio::io_context& context, ScaleControl& control, TrafficLog& log,
                               Scenario scenario, bool playing)
    : FTimer(context), FControl(control), FLog(log), FScenario(std::move(scenario)) {
    if (playing) Play();
}

void ScenarioPlayer::Play() {
    if (FPlaying || Finished()) return;
    FPlaying = true;
    FStart = std::chrono::steady_clock::now() - FElapsed;
    Next();
}

void ScenarioPlayer::Pause() {
    if (!FPlaying) return;
    FPlaying = false;
    FElapsed = std::chrono::steady_clock::now() - FStart;
    FTimer.cancel();
}

void ScenarioPlayer::Next() {
    // Steps already due play at once, not at the loop's next turn: a host
    // that writes the moment it sees "ready" finds the first ones in force.
    while (FPlaying && !Finished() && FScenario.steps[FNext].at <= std::chrono::steady_clock::now() - FStart)
        PlayStep();
    if (!FPlaying) return;
    if (Finished()) {
        FPlaying = false;
        FLog.Event("scenario " + FScenario.file + ": played " + std::to_string(FNext) +
                   " steps; the scale keeps running");
        return;
    }
    FTimer.expires_at(FStart + FScenario.steps[FNext].at);
    // A wait that finished before a pause, or before this player was
    // replaced, may still be queued: only the last one of a live player plays.
    FTimer.async_wait([this, alive = std::weak_ptr<int>(FAlive), wait = ++FWaits](const boost::system::error_code& error) {
        if (error || alive.expired() || !FPlaying || wait != FWaits) return;
        PlayStep();
        Next();
    });
}

void ScenarioPlayer::PlayStep() {
    const ScenarioStep& step = FScenario.steps[FNext++];
    // Checked in advance; a command from stdin or HTTP since may still
    // have made it impossible, so it is read against the scale as it is now.
    std::string why;
    const auto command = ParseCommand(step.command, FControl.Runtime().State(), why);
    const Outcome outcome = command ? FControl.Perform(*command) : Outcome{false, why};
    if (!outcome.ok)
        FLog.Event("scenario " + FScenario.file + ":" + std::to_string(step.line) + ": error: " + outcome.error);
    if (step.kind == Command::Kind::Quit) FPlaying = false;
    if (FOnStep) FOnStep();
}
