/*
 * Builds one simulated scale from its options, wires its parts together and reports on it to the
 * panel and to lists of stations. The constructor hooks the fault stage, the noise and the
 * observers into the runtime; Start then opens the port. Changes from the runtime, the faults and
 * the scenarios meet in FFeed, which calls back into PanelState and PanelNet for what to send.
 * Work put off from inside a callback goes through Later, which drops it once the station is gone.
 */
#include "Station.h"

#include "ChangeFields.h"
#include "DueTimer.h"
#include "Flicker.h"
#include "Grams.h"
#include "LineText.h"
#include "LoopLink.h"
#include "OpenAdvice.h"
#include "ProtocolNames.h"
#include "TcpPort.h"
#include "Unit.h"
#include "VirtualPair.h"
#include "WeightText.h"

#include <boost/asio/post.hpp>

namespace {

// What the panel offers in its lists.
nlohmann::json PanelChoices() {
    nlohmann::json protocols = nlohmann::json::array();
    for (const ProtocolEntry& entry : Protocols()) protocols.push_back(std::string(entry.name));
    // Grams in each unit, for the chart drawn in the unit shown.
    nlohmann::json grams = nlohmann::json::object();
    // Nanograms divided by nanograms give grams per unit: kg comes out as 1000, g as 1. Both sides
    // become double first, so a unit that isn't a whole number of grams, such as lb, keeps its
    // fraction. ParseUnit must know each name UnitNames lists, as its result is dereferenced at
    // once.
    for (const std::string_view unit : UnitNames())
        grams[std::string(unit)] = static_cast<double>(NanogramsPer(*ParseUnit(unit))) / static_cast<double>(NanogramsPer(Unit::g));
    return {{"protocols", protocols},
            {"units", UnitNames()},
            {"grams_per_unit", grams},
            {"speeds", LineSpeeds()},
            {"framings", {"8N1", "7E1", "7O1", "8E1", "8O1", "7N2", "8N2"}}};
}

}  // namespace

// Static, and handed the HostWatch, because it runs in the initialiser list while later members
// don't exist yet. made.port only points: at the system's port, or at the pair or listener the
// same Port owns on the heap, so it stays good when the Port is moved.
Station::Port Station::MakePort(const Options& options, HostWatch& hosts) {
    Port made;
    made.port = &SystemSerialPort();
    made.where = {options.port, options.port};
    if (options.mode == Options::Mode::Virtual) {
        made.pair = std::make_unique<VirtualPair>(options.virtualPath);
        made.port = made.pair.get();
        made.where = {made.pair->HostEnd(), made.pair->HostEnd(), options.virtualPath};
    } else if (options.mode == Options::Mode::Tcp) {
        // The listener's callback keeps a reference to hosts; FHosts is declared before FPort, so
        // it is destroyed after it.
        made.tcp = std::make_unique<TcpPort>(options.tcp.address, options.tcp.port,
                                             [&hosts](TcpPort::HostEvent kind, const std::string& event) {
                                                 hosts.Tell(kind, event);
                                             });
        made.port = made.tcp.get();
        made.where = {made.tcp->Address(), made.tcp->Address()};
    }
    return made;
}

RuntimeSettings Station::SettingsOf(const Options& options, const SeededRandom& random) {
    RuntimeSettings settings = RuntimeSettingsOf(options);
    // A protocol's own random choices follow --seed too.
    settings.protocols.seed = random.Seed();
    return settings;
}

// Reads FPort and FRuntime, so FCable has to stay declared after both.
std::unique_ptr<Cable> Station::MakeCable() {
    if (FPort.pair) return VirtualCable(*FPort.pair, FRuntime);
    if (FPort.tcp) return TcpCable(*FPort.tcp);
    return SerialCable();
}

// The initialisers run in the order the members are declared, and several lean on it: FHosts is
// there for MakePort, FRandom has its seed before SettingsOf reads it, and FCable exists before
// FFaults is given a reference to it. Links between an earlier member and a later one are made in
// the body.
Station::Station(boost::asio::io_context& loop, const Options& options, LineBacklog& logLines,
                 std::chrono::steady_clock::time_point start, std::string name)
    : FLoop(loop),
      FName(std::move(name)),
      FOptions(options),
      FLog(logLines, options.logFormat, options.log, start, FName),
      FHosts(loop),
      FPort(MakePort(options, FHosts)),
      FRandom(options.seed),
      // Fault marks wait for the request's own line in the log.
      FStage(FRandom,
             [this](TrafficEvent::Kind kind, const std::string& bytes, const FaultMark& mark,
                    OutgoingStage::TimePoint at) {
                 // Bytes and mark are captured by value, since the posted step runs after this
                 // callback has returned.
                 Later([this, kind, bytes, mark, at] { FLog.Fault(kind, bytes, mark, at); });
             }),
      FRuntime(*FPort.port, FPort.where, SettingsOf(options, FRandom), LoopLinks(loop)),
      FCable(MakeCable()),
      FFaults(loop, FRuntime, FStage, *FCable, FRandom, [this](const std::string& event) { FLog.Event(event); }),
      FCommands(FRuntime),
      FScenarios(loop, FCommands, FLog),
      FFeed(loop, [this] { return PanelState(); }, PanelChoices()),
      FPages(FFeed) {
    FStage.Faults().Use(options.faults);
    FRuntime.WordOpenFailures(OpenReasonWithAdvice);
    FRuntime.AddObserver(FLog);
    // The stage is made before the runtime, so it asks through callbacks set here, and gets the
    // runtime's state as it stands at each call.
    FStage.ChecksumLastWhen([this] { return FRuntime.ChecksumLast(); });
    FStage.LineWhen([this] { return FRuntime.State().Line(); });
    FRuntime.UseStage(&FStage);
    // The noise setting is read at each sample, so a change to it counts from the next one. A time
    // is passed on only while the flicker is unsteady.
    FRuntime.UseNoise([this](const Scale& scale, Scale::TimePoint now) {
        const Flicker flicker =
            FlickerAt(FRandom, FStage.Faults().Settings().noiseDivisions, scale.Settings().motionBandDivisions, now);
        return ScaleRuntime::NoiseSample{flicker.divisions,
                                         flicker.unsteady ? std::optional(flicker.until) : std::nullopt};
    });
    // A reply that waited for a TCP host that left must not reach the next one.
    if (FPort.tcp)
        FPort.tcp->OnHostLeft([this] {
            // Reset comes first, so the port is told that the leaving is handled only once the
            // stage has been reset.
            Later([this] {
                FStage.Reset();
                FPort.tcp->HostLeftHandled();
            });
        });
    FCommands.UseFaults(&FFaults);
    FCommands.UseScenarios(&FScenarios);
    FScenarios.OnChange([this] { FFeed.OnStateChanged(); });
    FFaults.OnChange([this] { FFeed.OnStateChanged(); });
    FFeed.WeighWith([this] { return PanelNet(); });
    FRuntime.AddObserver(FFeed);
    // FHosts had to exist before the port, and so before the runtime it watches; it is given the
    // runtime here.
    FHosts.Watch(&FRuntime);
    if (!FName.empty()) FFeed.TagWith(FName);
}

Station::~Station() {
    // Members are destroyed in reverse, so FFeed goes before FFaults and FRuntime, and both must
    // let go of it here. FDue goes first because it works on the runtime. FLog stays an observer
    // through Stop: it is declared before the runtime and outlives it.
    FDue.reset();
    FHosts.Watch(nullptr);
    FFaults.OnChange(nullptr);
    FRuntime.RemoveObserver(FFeed);
    FRuntime.Stop();
}

void Station::Later(std::function<void()> step) {
    // post never runs the step inside this call, even on the loop's own thread. The weak pointer
    // expires with FAlive, so a step still queued when the station goes does nothing; this relies
    // on the station being destroyed on the thread that runs the loop.
    boost::asio::post(FLoop, [alive = std::weak_ptr<Station*>(FAlive), step = std::move(step)] {
        if (!alive.expired()) step();
    });
}

Outcome Station::Start() {
    if (Outcome started = FRuntime.Start(); !started.ok) return started;
    // Made at the first success and kept through Stop, so starting again doesn't add a second
    // timer.
    if (!FDue) FDue = std::make_unique<DueTimer>(FLoop, FRuntime);
    return {};
}

void Station::Stop() { FRuntime.Stop(); }

bool Station::Faulty() const {
    // Goes by the options the station was made with; a seed given there is enough by itself, even
    // with no fault set.
    return FOptions.seed || !FOptions.faults.Perfect() || (FOptions.scenario && FOptions.scenario->faults);
}

// What the panel's feed sends as the state: the control interface's, with
// the heaviest load its slider may reach and where the scenario is.
nlohmann::json Station::PanelState() const {
    nlohmann::json state = FCommands.State();
    state["scenario"] = FScenarios.Summary();
    const RuntimeState& scale = FRuntime.State();
    // Worked out on each call for the protocol now in use, so the slider's limit follows a change
    // of protocol.
    state["maxGrams"] = MaxGramsUnder(scale, scale.ProtocolName());
    return state;
}

// The state's "net", flicker and all, without making the rest of the state.
nlohmann::json Station::PanelNet() {
    // Sampling comes first, so that the net read below belongs to this moment and not to an
    // earlier sample.
    FRuntime.Sample(Scale::Clock::now());
    return SignedKilogramsText(MassGrams(FRuntime.State().Weighing().Instrument().Net()));
}

nlohmann::json Station::Summary() const {
    const nlohmann::json state = FCommands.State();
    nlohmann::json summary = {{"name", FName}, {"where", Where()}, {"protocol", FRuntime.State().ProtocolName()}};
    // A field the state doesn't have is left out of the summary rather than sent as null.
    for (const char* field : {"running", "grams", "text", "display", "shown", "unit", "stable", "gross", "tare",
                              "overload", "underload", "requests", "replies"})
        if (state.contains(field)) summary[field] = state[field];
    const LinkLamps& lamps = FFeed.Lamps();
    summary["port_lost"] = lamps.portLost;
    summary["host"] = lamps.hostConnected;
    // These two sit a level down, under "faults", and are lifted to the top of the summary.
    if (state.contains("faults"))
        for (const char* field : {"plugged", "powered"})
            if (state["faults"].contains(field)) summary[field] = state["faults"][field];
    return summary;
}
