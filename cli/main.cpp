// simbalanza-cli: the scale without a window, for automated tests.
#include "BrowserOpener.h"
#include "ConsoleInput.h"
#include "ConsoleLoop.h"
#include "ControlInterface.h"
#include "LineBacklog.h"
#include "ListenAddress.h"
#include "LoopLink.h"
#include "OpenFileLimit.h"
#include "OverviewPages.h"
#include "Options.h"
#include "ReplayRun.h"
#include "ScaleControl.h"
#include "StandardStreams.h"
#include "ScalesFile.h"
#include "Station.h"
#include "StationSet.h"
#include "StopRequests.h"
#include "TapRun.h"
#include "uPuertos.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <system_error>

namespace {

// Named once so that every message Fail writes begins with the same program name.
constexpr const char* Program = "simbalanza-cli";

// One line on stdout, at once: scripts wait for it.
void Print(const std::string& line) {
    // The newline is joined on first so that one fwrite carries the whole line.
    const std::string text = line + '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    // A stdout that goes to a pipe or a file is usually fully buffered: without the flush the line
    // could stay in the buffer until exit.
    std::fflush(stdout);
}

// What the scale answers on stdout and logs on stderr, each written by a
// thread of its own: neither stream can hold up the host's replies.
struct Output {
    // Takes the ready lines and the answers to commands; main drains it before the log.
    LineBacklog answers;
    LineBacklog log;
};

// Writes to stderr directly, not through the log's backlog, and doesn't end the program: callers
// return their own exit status, and warnings come this way too.
void Fail(const std::string& message) { std::cerr << Program << ": " << message << '\n'; }

// Only warns: the caller goes on to listen on the address. The words about changing the scale are
// added when `option` is exactly "--control", so callers must pass the option as it is written.
void WarnIfReachable(const char* option, const std::string& address) {
    if (!IsLoopback(address))
        Fail(std::string("warning: ") + option + " listens on " + address +
             ": anyone who can reach it can read the scale" +
             (std::string(option) == "--control" ? " and change it" : ""));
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

// Ports go to stdout as name, tab, device, one to a line, so that scripts can split them; whatever
// went wrong goes to stderr.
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
    // These errors came along with a list that was still made, so the status stays ExitOk; only an
    // exception fails the listing.
    for (const std::string& error : errors) Fail(error);
    return ExitOk;
}

// Answers until asked to end; the exit status.
int Serve(const Options& options, LineBacklog& answers, LineBacklog& logLines,
          std::chrono::steady_clock::time_point start) {
    // Declared first so that it is destroyed last: the station, the tap, the control interface and
    // the console input are all built on its context.
    ConsoleLoop loop;
    // From the start, so that a request to end never leaves a link behind.
    StopRequests stops(loop.Context(), [&loop] { loop.Quit(); });

    if (options.mode == Options::Mode::Tcp) WarnIfReachable("--tcp", options.tcp.address);
    std::unique_ptr<Station> station;
    try {
        station = std::make_unique<Station>(loop.Context(), options, logLines, start);
    } catch (const Exception& e) {
        Fail(e.Message());
        return ExitFailure;
    }
    ScaleControl& commands = station->Commands();
    // A real scale's bytes, or a recorded scale's, in place of the simulated one.
    std::unique_ptr<TapRun> tap;
    // Before station->Start(), because the tap must take over the runtime's link while the runtime
    // is still stopped.
    if (options.tap) {
        std::string error;
        if (!(tap = TapRun::Start(LoopLinks(loop.Context()), options, station->Runtime(), commands, station->Faults(),
                                  station->Log(), error))) {
            Fail(error);
            return ExitFailure;
        }
    }
    if (options.replay) UseReplay(options, station->Runtime(), commands, station->Log());
    // Declared after the station so that it goes first on the way out, while the commands and
    // pages it was given still exist.
    std::unique_ptr<ControlInterface> control;
    if (options.control) {
        WarnIfReachable("--control", options.control->address);
        try {
            control = StartControlInterface(loop.Context(), options.control->address, options.control->port, commands,
                                            &station->Pages());
        } catch (const std::system_error& e) {
            Fail("--control " + options.control->address + ":" + std::to_string(options.control->port) + ": " +
                 e.what());
            return ExitFailure;
        }
    }
    // Only now does the scale start: the tap or the replay is in place, and a control address that
    // couldn't be opened has already ended the program.
    if (const Outcome started = station->Start(); !started.ok) {
        Fail(started.error);
        return ExitFailure;
    }

    // Posted, not called: post never runs its handler inside the call, so the loop isn't told to
    // quit from within the command that asked for it.
    commands.OnQuit([&loop] { boost::asio::post(loop.Context(), [&loop] { loop.Quit(); }); });
    // Three callbacks: a line to execute, a wait of limited length for the answers to go out, and
    // the end of the input, which ends the loop only with quitOnEof.
    ConsoleInput input(loop.Context(),
                       {[&commands, &answers](const std::string& line) { answers.Add(commands.Execute(line)); },
                        [&answers](std::chrono::milliseconds limit) { return answers.Drain(limit); },
                        [&loop, &options] {
                            if (options.quitOnEof) loop.Quit();
                        }});
    // Empty unless there is both a control interface and the panel option; the ready line and the
    // browser step below test for that.
    const std::string panel = control && options.panel ? PanelUrl(control->Address()) : "";
    // Added once the scale has started and the control interface listens, so a script that reads
    // it can connect at once. The parts keep their order, "ready WHERE control ADDRESS panel URL
    // seed N", and those that don't apply are left out.
    answers.Add("ready " + station->Where() + (control ? " control " + control->Address() : "") +
                (panel.empty() ? "" : " panel " + panel) +
                (station->Faulty() ? " seed " + std::to_string(station->Seed()) : ""));
    if (!panel.empty())
        if (const std::string error = OpenInBrowser(panel); !error.empty())
            Fail("warning: --panel: " + error + "; open " + panel + " yourself");
    // Its times count from the moment a script sees "ready".
    if (options.scenario) station->Scenarios().Play(*options.scenario);
    // Blocks until something calls Quit: a request to stop, the quit command, or the end of input
    // with quitOnEof.
    loop.Run();
    station->Stop();
    return ExitOk;
}

// Takes spaces and tabs off both ends and keeps those inside: in "  a b " the first kept character
// is at 2 and the last at 4, so 3 characters remain, "a b". Blank text gives "".
std::string Trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Sends `line` of standard input where its name says: "NAME: COMMAND" to
// one scale, "all: COMMAND" to every one, a bare command to the only one.
// Every answer carries its scale's name.
void ExecuteNamed(const StationSet& stations, const std::string& line, LineBacklog& answers) {
    std::string name;
    std::string command = line;
    // Only the first colon can end a name; later ones stay in the command. When the text before it
    // is neither "all" nor a valid scale name, the whole line is kept as a bare command.
    if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
        const std::string before = Trimmed(line.substr(0, colon));
        if (before == "all" || IsScaleName(before)) {
            name = before;
            command = Trimmed(line.substr(colon + 1));
        }
    }
    if (name.empty()) {
        // A bare command is clear only with exactly one scale; this test also keeps front() below
        // from an empty set.
        if (stations.Size() != 1) {
            answers.Add("error: name the scale: NAME: COMMAND, or all: COMMAND");
            return;
        }
        name = stations.All().front()->Name();
    }
    // Each scale executes the command by itself and gives its own answer, so one may refuse what
    // another accepts.
    if (name == "all") {
        for (const auto& station : stations.All())
            answers.Add(station->Name() + ": " + station->Commands().Execute(command));
        return;
    }
    // Null when the name is well formed but no scale has it.
    Station* station = stations.Named(name);
    answers.Add(station ? name + ": " + station->Commands().Execute(command) : "error: no scale is called " + name);
}

// Tries a scale's start again once a second until its port opens.
class PortWait {
public:
    // Arms the timer at once, so the first new try comes a second after the failed start. The loop
    // and the station must outlive this object.
    PortWait(boost::asio::io_context& loop, Station& station) : FTimer(loop), FStation(station) { Later(); }

private:
    // Sets one wait; its handler sets the next only after another failed start, so there is never
    // more than one pending. The handler holds `this`, so the object must stay where it is, which
    // is why ServeScales keeps each one behind a unique_ptr.
    void Later() {
        FTimer.expires_after(std::chrono::seconds(1));
        FTimer.async_wait([this](const boost::system::error_code& error) {
            // Cancelling or destroying the timer ends the wait with an error. The object may be
            // gone by then, so nothing of it is touched before this test.
            if (error) return;
            if (FStation.Start().ok)
                FStation.Log().Event("port open: " + FStation.Where());
            else
                Later();
        });
    }

    boost::asio::steady_timer FTimer;
    Station& FStation;
};

// The scales of a scales file, all on one loop, until asked to end.
int ServeScales(const Options& options, const ScalesFile& file, LineBacklog& answers, LineBacklog& logLines,
                std::chrono::steady_clock::time_point start) {
    ConsoleLoop loop;
    StopRequests stops(loop.Context(), [&loop] { loop.Quit(); });

    // Filled in the order of file.scales: the loops below use one index for both lists.
    StationSet stations;
    for (const NamedScale& scale : file.scales) {
        // A copy, because the log settings come from the command line: the scales share one log,
        // which has one format.
        Options each = scale.options;
        each.log = options.log;
        each.logFormat = options.logFormat;
        if (each.mode == Options::Mode::Tcp) WarnIfReachable("--tcp", each.tcp.address);
        try {
            stations.Add(std::make_unique<Station>(loop.Context(), each, logLines, start, scale.name));
        } catch (const Exception& e) {
            Fail(scale.name + ": " + e.Message());
            return ExitFailure;
        }
    }
    // One scale's panel at the top when there is one; else the overview.
    Station* only = stations.Size() == 1 ? stations.All().front().get() : nullptr;
    // Pointers into the stations, which are declared earlier and so outlive the overview that uses
    // them.
    std::vector<LiveFeed*> feeds;
    for (const auto& station : stations.All()) feeds.push_back(&station->Feed());
    OverviewPages overview(std::move(feeds));
    // The command line's --control over the file's; --panel alone takes the file's.
    const std::optional<Endpoint> where = options.controlGiven || !file.control ? options.control : file.control;
    std::unique_ptr<ControlInterface> control;
    if (where) {
        WarnIfReachable("--control", where->address);
        try {
            control = StartControlInterface(loop.Context(), where->address, where->port,
                                            only ? &only->Commands() : nullptr, stations,
                                            only ? static_cast<ControlPages*>(&only->Pages()) : &overview);
        } catch (const std::system_error& e) {
            Fail("control " + where->address + ":" + std::to_string(where->port) + ": " + e.what());
            return ExitFailure;
        }
    }
    std::vector<std::unique_ptr<PortWait>> waits;
    // By station index, whether its port was still closed at the start; the ready lines report it.
    std::vector<bool> waiting;
    for (std::size_t i = 0; i < stations.Size(); ++i) {
        Station& station = *stations.All()[i];
        const Outcome started = station.Start();
        waiting.push_back(!started.ok);
        if (started.ok) continue;
        // A scale that doesn't wait for its port ends the whole program when it can't start, even
        // if others have started.
        if (!file.scales[i].waitForPort) {
            Fail(station.Name() + ": " + started.error);
            return ExitFailure;
        }
        station.Log().Event("waiting for its port: " + started.error);
        waits.push_back(std::make_unique<PortWait>(loop.Context(), station));
    }

    for (const auto& station : stations.All())
        station->Commands().OnQuit([&loop] { boost::asio::post(loop.Context(), [&loop] { loop.Quit(); }); });
    ConsoleInput input(loop.Context(),
                       {[&stations, &answers](const std::string& line) { ExecuteNamed(stations, line, answers); },
                        [&answers](std::chrono::milliseconds limit) { return answers.Drain(limit); },
                        [&loop, &options] {
                            if (options.quitOnEof) loop.Quit();
                        }});
    // One line for each scale, then "ready all N" last, so a script can wait for that single line.
    // " waiting" marks a scale whose port hasn't opened yet.
    for (std::size_t i = 0; i < stations.Size(); ++i) {
        const Station& station = *stations.All()[i];
        answers.Add("ready " + station.Name() + " " + station.Where() + (waiting[i] ? " waiting" : "") +
                    (station.Faulty() ? " seed " + std::to_string(station.Seed()) : ""));
    }
    const std::string panel = control && options.panel ? PanelUrl(control->Address()) : "";
    answers.Add("ready all " + std::to_string(stations.Size()) + (control ? " control " + control->Address() : "") +
                (panel.empty() ? "" : " panel " + panel));
    if (!panel.empty())
        if (const std::string error = OpenInBrowser(panel); !error.empty())
            Fail("warning: --panel: " + error + "; open " + panel + " yourself");
    // Their times count from the moment a script sees "ready all".
    for (std::size_t i = 0; i < stations.Size(); ++i)
        if (file.scales[i].options.scenario) stations.All()[i]->Scenarios().Play(*file.scales[i].options.scenario);
    loop.Run();
    // Drops the pending retries before the stations stop, so that none is left waiting to start
    // one again.
    waits.clear();
    for (const auto& station : stations.All()) station->Stop();
    return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything opens a descriptor: on POSIX the next file opened gets the lowest free
    // number, so a closed 0, 1 or 2 could otherwise become a port or a socket that receives
    // printed text.
    OpenClosedStandardStreams();
    // The zero for the log's times, shared by all the scales.
    const auto start = std::chrono::steady_clock::now();
    Options options;
    // A status here means the program ends now, with that status; none means go on with `options`
    // filled in.
    if (const auto status = ParseOptions(argc, argv, options, std::cout, std::cerr)) return *status;
    if (options.mode == Options::Mode::ListPorts) return ListPorts();
    ScalesFile scales;
    if (options.mode == Options::Mode::Scales) {
        std::string error;
        // Read before any station is built, so a bad file ends the program with ExitUsage and no
        // port opened.
        if (!ReadScalesFile(options.scalesFile, scales, error)) {
            Fail(error);
            return ExitUsage;
        }
    }
    // Before the stations and their servers open their descriptors.
    RaiseOpenFileLimit();

    const TrafficLog::Format format = options.logFormat;
    // Each backlog gets the function that writes to its stream and the one that words the notice
    // for lines it had to drop.
    Output output{{WriteToStandardOutput,
                   [](std::uint64_t n) {
                       return "error: dropped " + std::to_string(n) + " answers that stdout couldn't take in time";
                   }},
                  {WriteToStandardError, [format](std::uint64_t n) { return TrafficLog::DropNotice(format, n); }}};
    const int status = options.mode == Options::Mode::Scales
                           ? ServeScales(options, scales, output.answers, output.log, start)
                           : Serve(options, output.answers, output.log, start);
    // The port is free and the link gone by now: a stdout or stderr that
    // nobody reads must not keep the program alive.
    // Half a second for both, so that a signal ends it within a second.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // What is left of the shared half second: when the answers take 300 ms the log gets about 200.
    // It is negative once the end has passed.
    const auto left = [end] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    };
    // The answers go first, and if they can't be drained the log isn't tried. std::_Exit runs no
    // destructors, so a writer thread stuck on its stream can't hold up the exit.
    if (!output.answers.Drain(left()) || !output.log.Drain(left())) std::_Exit(status);
    return status;
}
