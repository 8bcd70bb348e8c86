// simbalanza-cli: the scale without a window, for automated tests.
#include "BrowserOpener.h"
#include "ConsoleInput.h"
#include "ConsoleLoop.h"
#include "ControlInterface.h"
#include "LineBacklog.h"
#include "ListenAddress.h"
#include "Options.h"
#include "ScaleControl.h"
#include "StandardStreams.h"
#include "Station.h"
#include "StopRequests.h"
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
int Serve(const Options& options, LineBacklog& answers, LineBacklog& logLines,
          std::chrono::steady_clock::time_point start) {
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
    if (const Outcome started = station->Start(); !started.ok) {
        Fail(started.error);
        return ExitFailure;
    }

    commands.OnQuit([&loop] { boost::asio::post(loop.Context(), [&loop] { loop.Quit(); }); });
    ConsoleInput input(loop.Context(),
                       {[&commands, &answers](const std::string& line) { answers.Add(commands.Execute(line)); },
                        [&answers](std::chrono::milliseconds limit) { return answers.Drain(limit); },
                        [&loop, &options] {
                            if (options.quitOnEof) loop.Quit();
                        }});
    const std::string panel = control && options.panel ? PanelUrl(control->Address()) : "";
    answers.Add("ready " + station->Where() + (control ? " control " + control->Address() : "") +
                (panel.empty() ? "" : " panel " + panel) +
                (station->Faulty() ? " seed " + std::to_string(station->Seed()) : ""));
    if (!panel.empty())
        if (const std::string error = OpenInBrowser(panel); !error.empty())
            Fail("warning: --panel: " + error + "; open " + panel + " yourself");
    // Its times count from the moment a script sees "ready".
    if (options.scenario) station->Scenarios().Play(*options.scenario);
    loop.Run();
    station->Stop();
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
    const int status = Serve(options, output.answers, output.log, start);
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
