/*
 * Faults reach a running scale by three ways: settings in the stage, the cable, and whether the
 * runtime answers. Commands come in through Perform, Change or Unplug and end in Pull, PlugBack,
 * Power or the stage's settings. FPlugged and FPowered are independent, and the runtime answers
 * only while both hold, so each change of either must be followed by Answer.
 */
#include "FaultControl.h"

#include <cstdio>

FaultControl::FaultControl(boost::asio::io_context& context, ScaleRuntime& runtime, FaultStage& stage, Cable& cable,
                           const SeededRandom& random, EventHandler onEvent)
    : FPlugTimer(context), FRuntime(runtime), FStage(stage), FCable(cable), FRandom(random),
      FOnEvent(std::move(onEvent)) {
    KeepTimersFine();
}

Outcome FaultControl::Perform(const FaultCommand& command) {
    const Outcome outcome = Apply(command);
    Changed();
    return outcome;
}

void FaultControl::Changed() const {
    if (FOnChange) FOnChange();
}

Outcome FaultControl::Apply(const FaultCommand& command) {
    switch (command.kind) {
    case FaultCommand::Kind::Change:
        FStage.Faults().Use(command.change.AppliedTo(FStage.Faults().Settings()));
        KeepTimersFine();
        return {};
    case FaultCommand::Kind::Garbage:
        // A scale can run without answering, so both are asked. The reason names the plug first,
        // then the power: unplugged and off reads as "is unplugged".
        if (!FRuntime.Running() || !FRuntime.Answering())
            return {false, std::string("no garbage while the scale ") +
                               (!FPlugged ? "is unplugged" : !FPowered ? "is off" : "is stopped")};
        FStage.Garbage(command.count, Scale::Clock::now());
        FRuntime.StageChanged();
        return {};
    case FaultCommand::Kind::Unplug: return Pull(command.seconds);
    case FaultCommand::Kind::Plug: return PlugBack();
    case FaultCommand::Kind::PowerOff: return Power(false);
    case FaultCommand::Kind::PowerOn: return Power(true);
    case FaultCommand::Kind::Clear: {
        FStage.Faults().Use({});
        KeepTimersFine();
        // A cable that fails to plug back doesn't keep the power off: both are tried, and the
        // first failure is the one reported.
        Outcome outcome = PlugBack();
        if (const Outcome powered = Power(true); !powered.ok && outcome.ok) outcome = powered;
        return outcome;
    }
    }
    return {};
}

Outcome FaultControl::Change(const nlohmann::json& fields) {
    // `powered` is the switch, as GET /state shows it; the rest are settings.
    nlohmann::json settings = fields;
    std::optional<bool> powered;
    if (fields.is_object() && fields.contains("powered")) {
        // Checked before anything is applied, as is the parse below, so a wrong field leaves
        // settings and power as they were. From {"delay_ms": 50, "powered": false} the parser sees
        // only delay_ms.
        if (!fields["powered"].is_boolean()) return {false, "powered takes true or false"};
        powered = fields["powered"].get<bool>();
        settings.erase("powered");
    }
    std::string error;
    const auto change = ParseFaultFields(settings, error);
    if (!change) return {false, error.rfind("no fault field", 0) == 0 ? error + ", and powered" : error};
    FaultCommand command;
    command.change = *change;
    Perform(command);
    return powered ? Power(*powered) : Outcome{};
}

Outcome FaultControl::Unplug(const nlohmann::json& body) {
    std::string error;
    const auto command = ParseUnplugBody(body, error);
    if (!command) return {false, error};
    return Perform(*command);
}

Outcome FaultControl::Pull(std::optional<double> seconds) {
    // A new unplug replaces the pending plug-back: without seconds the line then stays out until
    // plugged by command. The cable itself is pulled once, since a second Pull would have a
    // virtual pair record an already stopped scale.
    FPlugTimer.cancel();
    if (FPlugged) {
        if (Outcome pulled = FCable.Pull(); !pulled.ok) return pulled;
        FPlugged = false;
        Answer();
    }
    if (seconds) {
        char text[48];
        std::snprintf(text, sizeof text, "unplugged for %g s", *seconds);
        FOnEvent(text);
        FPlugTimer.expires_after(std::chrono::microseconds(static_cast<long long>(*seconds * 1e6)));
        FPlugTimer.async_wait([this](const boost::system::error_code& error) {
            // A cancelled wait arrives here with an error and must not plug the line.
            if (error) return;
            if (const Outcome plugged = PlugBack(); !plugged.ok) FOnEvent(plugged.error);
            Changed();
        });
    } else {
        FOnEvent("unplugged");
    }
    return {};
}

Outcome FaultControl::PlugBack() {
    FPlugTimer.cancel();
    if (FPlugged) return {};
    // On failure FPlugged stays false, so the plug can be tried again.
    if (Outcome plugged = FCable.PlugBack(); !plugged.ok) return plugged;
    FPlugged = true;
    Answer();
    FOnEvent("plugged: " + FRuntime.Location().shown);
    return {};
}

Outcome FaultControl::Power(bool on) {
    if (FPowered == on) return {};
    FPowered = on;
    FOnEvent(on ? "power on" : "power off");
    Answer();
    // Change calls Power directly, without Perform, so the handler is told from here too.
    Changed();
    if (on) FRuntime.PowerUp();
    return {};
}

void FaultControl::Stopped() {
    if (!FPlugged) FCable.StayStopped();
}

void FaultControl::KeepTimersFine() {
    const FaultSettings& s = FStage.Faults().Settings();
    // Held as long as pace, delay or jitter is set, and kept rather than made anew when one
    // setting replaces another.
    if (!(s.pace || s.delayMs > 0 || s.jitterMs > 0))
        FFineTimers.reset();
    else if (!FFineTimers)
        FFineTimers.emplace();
}

void FaultControl::Answer() { FRuntime.SetAnswering(FPlugged && FPowered); }

nlohmann::json FaultControl::State() const {
    nlohmann::json state = FaultFields(FStage.Faults().Settings());
    state["plugged"] = FPlugged;
    state["powered"] = FPowered;
    state["seed"] = FRandom.Seed();
    return state;
}

std::string FaultControl::StatusLine() const {
    const nlohmann::json state = State();
    std::string line;
    for (auto field = state.begin(); field != state.end(); ++field)
        line += (line.empty() ? "" : " ") + field.key() + "=" + field.value().dump();
    return line;
}
