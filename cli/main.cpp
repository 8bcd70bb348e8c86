// simbalanza-cli: the scale without a window, for automated tests.
#include "BrowserOpener.h"
#include "ChangeFields.h"
#include "ConsoleInput.h"
#include "Cable.h"
#include "ConsoleLoop.h"
#include "ControlInterface.h"
#include "DueTimer.h"
#include "FaultControl.h"
#include "FaultStage.h"
#include "Flicker.h"
#include "HostWatch.h"
#include "LineBacklog.h"
#include "ListenAddress.h"
#include "LiveFeed.h"
#include "OpenAdvice.h"
#include "Options.h"
#include "PanelPages.h"
#include "ProtocolNames.h"
#include "ReplayRun.h"
#include "ScaleControl.h"
#include "ScaleRuntime.h"
#include "ScenarioDesk.h"
#include "StandardStreams.h"
#include "StopRequests.h"
#include "TapRun.h"
#include "TcpPort.h"
#include "TrafficLog.h"
#include "VirtualPair.h"
#include "uPuertos.h"

#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <system_error>

namespace {

constexpr const char* Program = "simbalanza-cli";

// One line on stdout, at once: scripts wait for it.
void Print(const std::string& line) {
    const std::string text = line + '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// What the scale answers on stdout and logs on stderr, each written by a
// thread of its own: neither stream can hold up the host's replies.
struct Output {
    LineBacklog answers;
    LineBacklog log;
};

void Fail(const std::string& message) { std::cerr << Program << ": " << message << '\n'; }

void WarnIfReachable(const char* option, const std::string& address) {
    if (!IsLoopback(address))
        Fail(std::string("warning: ") + option + " listens on " + address +
             ": anyone who can reach it can read the scale" +
             (std::string(option) == "--control" ? " and change it" : ""));
}

// What the panel offers in its lists.
nlohmann::json PanelChoices() {
    nlohmann::json protocols = nlohmann::json::array();
    for (const ProtocolEntry& entry : Protocols()) protocols.push_back(std::string(entry.name));
    return {{"protocols", protocols},
            {"units", {"kg", "g", "lb", "oz"}},
            {"speeds", {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}},
            {"framings", {"8N1", "7E1", "7O1", "8E1", "8O1", "7N2", "8N2"}}};
}

// What the panel's feed sends as the state: the control interface's, with
// the heaviest load its slider may reach and where the scenario is.
nlohmann::json PanelState(const ScaleControl& commands, const ScenarioDesk& scenarios) {
    nlohmann::json state = commands.State();
    state["scenario"] = scenarios.Summary();
    const RuntimeState& scale = commands.Runtime().State();
    state["maxGrams"] = MaxGramsUnder(scale, scale.ProtocolName());
    return state;
}

// The panel's address for the browser: a server on every address is reached
// on this machine's loopback.
std::string PanelUrl(const std::string& address) {
    const auto colon = address.rfind(':');
    std::string host = address.substr(0, colon);
    if (host == "0.0.0.0") host = "127.0.0.1";
    if (host == "[::]") host = "[::1]";
    return "http://" + host + address.substr(colon) + "/";
}

int ListPorts() {
    std::vector<std::string> errors;
    std::vector<TPuertoOfrecido> puertos;
    try {
        puertos = PuertosOfrecidos(errors);
    } catch (const std::exception& e) {
        Fail(std::string("can't list the ports: ") + e.what());
        return ExitFailure;
    }
    for (const TPuertoOfrecido& puerto : puertos) Print(puerto.Nombre + "\t" + puerto.Dispositivo);
    for (const std::string& error : errors) Fail(error);
    return ExitOk;
}

// Answers until asked to end; the exit status.
int Serve(const Options& options, LineBacklog& answers, TrafficLog& log) {
    ConsoleLoop loop;
    // From the start, so that a request to end never leaves a link behind.
    StopRequests stops(loop.Context(), [&loop] { loop.Quit(); });

    HostWatch hosts(loop.Context());
    // Where it answers; the objects outlive the runtime that uses them.
    std::unique_ptr<VirtualPair> pair;
    std::unique_ptr<TcpPort> tcp;
    SerialPort* port = &SystemSerialPort();
    ScaleRuntime::Where where{options.port, options.port};
    try {
        if (options.mode == Options::Mode::Virtual) {
            pair = std::make_unique<VirtualPair>(options.virtualPath);
            port = pair.get();
            where = {pair->HostEnd(), pair->HostEnd()};
        } else if (options.mode == Options::Mode::Tcp) {
            WarnIfReachable("--tcp", options.tcp.address);
            tcp = std::make_unique<TcpPort>(options.tcp.address, options.tcp.port,
                                            [&hosts](TcpPort::HostEvent kind, const std::string& event) {
                                                hosts.Tell(kind, event);
                                            });
            port = tcp.get();
            where = {tcp->Address(), tcp->Address()};
        }
    } catch (const Exception& e) {
        Fail(e.Message());
        return ExitFailure;
    }

    // Fault marks wait for the request's own line in the log.
    SeededRandom random(options.seed);
    FaultStage stage(random, [&loop, &log](TrafficEvent::Kind kind, const std::string& bytes, const FaultMark& mark,
                                           OutgoingStage::TimePoint at) {
        boost::asio::post(loop.Context(), [&log, kind, bytes, mark, at] { log.Fault(kind, bytes, mark, at); });
    });
    stage.Faults().Use(options.faults);
    RuntimeSettings settings = RuntimeSettingsOf(options);
    // A protocol's own random choices follow --seed too.
    settings.protocols.seed = random.Seed();
    ScaleRuntime runtime(*port, where, settings);
    runtime.WordOpenFailures(OpenReasonWithAdvice);
    runtime.AddObserver(log);
    stage.ChecksumLastWhen([&runtime] { return runtime.ChecksumLast(); });
    stage.LineWhen([&runtime] { return runtime.State().Line(); });
    runtime.UseStage(&stage);
    runtime.UseNoise([&stage, &random](const Scale& scale, Scale::TimePoint now) {
        const Flicker flicker =
            FlickerAt(random, stage.Faults().Settings().noiseDivisions, scale.Settings().motionBandDivisions, now);
        return ScaleRuntime::NoiseSample{flicker.divisions,
                                         flicker.unsteady ? std::optional(flicker.until) : std::nullopt};
    });
    // A reply that waited for a TCP host that left must not reach the next one.
    if (tcp)
        tcp->OnHostLeft([&loop, &stage, &tcp] {
            boost::asio::post(loop.Context(), [&stage, &tcp] {
                stage.Reset();
                tcp->HostLeftHandled();
            });
        });
    const std::unique_ptr<Cable> cable = pair ? VirtualCable(*pair, runtime) : tcp ? TcpCable(*tcp) : SerialCable();
    FaultControl faults(loop.Context(), runtime, stage, *cable, random, [&log](const std::string& event) { log.Event(event); });
    ScaleControl commands(runtime);
    commands.UseFaults(&faults);
    ScenarioDesk scenarios(loop.Context(), commands, log);
    commands.UseScenarios(&scenarios);
    LiveFeed feed(loop.Context(), [&commands, &scenarios] { return PanelState(commands, scenarios); }, PanelChoices());
    scenarios.OnChange([&feed] { feed.OnStateChanged(); });
    faults.OnChange([&feed] { feed.OnStateChanged(); });
    runtime.AddObserver(feed);
    hosts.Watch(&runtime);
    struct Unobserve {
        ScaleRuntime& runtime;
        LiveFeed& feed;
        HostWatch& hosts;
        FaultControl& faults;
        ~Unobserve() {
            hosts.Watch(nullptr);
            faults.OnChange(nullptr);
            runtime.RemoveObserver(feed);
        }
    } unobserve{runtime, feed, hosts, faults};
    // A real scale's bytes, or a recorded scale's, in place of the simulated one.
    std::unique_ptr<TapRun> tap;
    if (options.tap) {
        std::string error;
        if (!(tap = TapRun::Start(options, runtime, commands, faults, log, error))) {
            Fail(error);
            return ExitFailure;
        }
    }
    if (options.replay) UseReplay(options, runtime, commands, log);
    PanelPages pages(feed);
    std::unique_ptr<ControlInterface> control;
    if (options.control) {
        WarnIfReachable("--control", options.control->address);
        try {
            control = StartControlInterface(loop.Context(), options.control->address, options.control->port, commands,
                                            &pages);
        } catch (const std::system_error& e) {
            Fail("--control " + options.control->address + ":" + std::to_string(options.control->port) + ": " +
                 e.what());
            return ExitFailure;
        }
    }
    if (const Outcome started = runtime.Start(); !started.ok) {
        Fail(started.error);
        return ExitFailure;
    }

    DueTimer due(loop.Context(), runtime);
    commands.OnQuit([&loop] { boost::asio::post(loop.Context(), [&loop] { loop.Quit(); }); });
    ConsoleInput input(loop.Context(),
                       {[&commands, &answers](const std::string& line) { answers.Add(commands.Execute(line)); },
                        [&answers](std::chrono::milliseconds limit) { return answers.Drain(limit); },
                        [&loop, &options] {
                            if (options.quitOnEof) loop.Quit();
                        }});
    const bool faulty = options.seed || !options.faults.Perfect() || (options.scenario && options.scenario->faults);
    const std::string panel = control && options.panel ? PanelUrl(control->Address()) : "";
    answers.Add("ready " + runtime.Location().shown + (control ? " control " + control->Address() : "") +
                (panel.empty() ? "" : " panel " + panel) + (faulty ? " seed " + std::to_string(random.Seed()) : ""));
    if (!panel.empty())
        if (const std::string error = OpenInBrowser(panel); !error.empty())
            Fail("warning: --panel: " + error + "; open " + panel + " yourself");
    // Its times count from the moment a script sees "ready".
    if (options.scenario) scenarios.Play(*options.scenario);
    loop.Run();
    runtime.Stop();
    return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    OpenClosedStandardStreams();
    const auto start = std::chrono::steady_clock::now();
    Options options;
    if (const auto status = ParseOptions(argc, argv, options, std::cout, std::cerr)) return *status;
    if (options.mode == Options::Mode::ListPorts) return ListPorts();

    const TrafficLog::Format format = options.logFormat;
    Output output{{WriteToStandardOutput,
                   [](std::uint64_t n) {
                       return "error: dropped " + std::to_string(n) + " answers that stdout couldn't take in time";
                   }},
                  {WriteToStandardError, [format](std::uint64_t n) { return TrafficLog::DropNotice(format, n); }}};
    TrafficLog log(output.log, format, options.log, start);
    const int status = Serve(options, output.answers, log);
    // The port is free and the link gone by now: a stdout or stderr that
    // nobody reads must not keep the program alive.
    // Half a second for both, so that a signal ends it within a second.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    const auto left = [end] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    };
    if (!output.answers.Drain(left()) || !output.log.Drain(left())) std::_Exit(status);
    return status;
}
