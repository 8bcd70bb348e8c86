/*
 * One scenario at a time is held here, in a player that steps it against the scale control. Load
 * and both forms of Play reach Put, which swaps the player; Pause and a plain Play act on the one
 * in place. Each of these changes, and each step played, ends in Changed, so whoever shows the
 * scenario can read Summary or State again.
 */
#include "ScenarioDesk.h"

#include "ScaleControl.h"
#include "TrafficLog.h"

using nlohmann::json;

ScenarioDesk::ScenarioDesk(boost::asio::io_context& context, ScaleControl& control, TrafficLog& log)
    : FContext(context), FControl(control), FLog(log) {}

namespace {

// A name from a browser goes into log lines: one short line of its own.
std::string PrintableName(const std::string& name) {
    std::string shown;
    // The cast keeps bytes from 0x80 up, as in UTF-8 names; as signed char they would be negative
    // and turn into question marks. A tab does become one: "a<tab>b" gives "a?b".
    for (const char c : name.substr(0, 120)) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return shown.empty() ? "scenario" : shown;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

Outcome ScenarioDesk::Load(const std::string& name, const std::string& content) {
    std::string error;
    auto scenario = ReadScenario(PrintableName(name), content, FControl.Runtime().State(), error);
    // A text that doesn't parse leaves the scenario already loaded, and its player, as they were.
    if (!scenario) return {false, error};
    Put(std::move(*scenario), false);
    return {};
}

void ScenarioDesk::Play(Scenario scenario) { Put(std::move(scenario), true); }

void ScenarioDesk::Put(Scenario scenario, bool playing) {
    // The old player's waits end with it; its steps played stay played.
    FPlayer.reset();
    FPlayer.emplace(FContext, FControl, FLog, std::move(scenario), playing);
    FPlayer->OnStep([this] { Changed(); });
    // Counts replays as well as loads, so the same name put in again still shows as new.
    ++FLoaded;
    Changed();
}

Outcome ScenarioDesk::Play() {
    if (!FPlayer) return {false, "no scenario is loaded"};
    // Played to its end: again from its first step.
    if (FPlayer->Finished()) Put(FPlayer->Played(), true);
    FPlayer->Play();
    Changed();
    return {};
}

Outcome ScenarioDesk::Pause() {
    if (!FPlayer) return {false, "no scenario is loaded"};
    FPlayer->Pause();
    Changed();
    return {};
}

json ScenarioDesk::Summary() const {
    if (!FPlayer) return nullptr;
    return {{"name", FPlayer->Played().file},
            {"count", FPlayer->Played().steps.size()},
            {"next", FPlayer->NextStep()},
            {"playing", FPlayer->Playing()},
            {"finished", FPlayer->Finished()},
            {"loaded", FLoaded}};
}

json ScenarioDesk::State() const {
    // Null until a scenario is loaded, and returned before the player is touched.
    json state = Summary();
    if (state.is_null()) return state;
    json steps = json::array();
    for (const ScenarioStep& step : FPlayer->Played().steps)
        steps.push_back({{"at", step.at.count()}, {"line", step.line}, {"command", Trimmed(step.command)}});
    state["steps"] = std::move(steps);
    return state;
}

void ScenarioDesk::Changed() const {
    if (FOnChange) FOnChange();
}
