#pragma once

#include "FaultCommand.h"
#include "LineSettings.h"
#include "ProtocolSettings.h"
#include "Recording.h"
#include "ReplaySettings.h"
#include "RuntimeSettings.h"
#include "ScaleSettings.h"
#include "Scenario.h"
#include "TrafficLog.h"

#include <optional>
#include <ostream>
#include <string>

// The program's exit statuses.
enum ExitStatus : int {
    ExitOk = 0,       // ended as asked (quit, a signal, --help, --list-ports)
    ExitFailure = 1,  // couldn't do it: a port that won't open, an address in use
    ExitUsage = 2,    // the command line was wrong; nothing was opened
};

// An address to listen on, "[ADDRESS:]PORT".
struct Endpoint {
    std::string address = "127.0.0.1";
    unsigned short port = 0;
};

// Reads "[ADDRESS:]PORT" ("5000", "0.0.0.0:5000", "[::1]:5000", "localhost:5000");
// false when malformed or the address is none ParseListenAddress takes.
bool ParseEndpoint(const std::string& text, Endpoint& endpoint);

struct Options {
    enum class Mode { Port, Virtual, Tcp, ListPorts, Scales };

    Mode mode = Mode::Port;
    std::string port;         // --port
    std::string virtualPath;  // --virtual's optional link
    std::string scalesFile;   // --scales
    Endpoint tcp;
    int grams = 0;
    char separator = '.';
    bool log = false;
    TrafficLog::Format logFormat = TrafficLog::Format::Text;
    std::optional<Endpoint> control;
    bool controlGiven = false;  // --control itself, not --panel's default
    bool panel = false;  // --panel: open the browser at the control interface
    std::string protocol = "dollar";
    std::optional<LineSettings> line;  // --line, over the protocol's own
    std::optional<Scenario> scenario;  // --scenario, checked in full
    ScaleSettings scale;               // --unit, --capacity, --division, --set
    ProtocolSettings protocols;        // --set
    FaultSettings faults;              // --set
    std::optional<std::uint64_t> seed;  // --seed
    bool quitOnEof = false;            // --quit-on-eof
    // --tap: the real scale's port; the mode is the host's side.
    std::optional<std::string> tap;
    std::string record;                // --record: the recording's path
    // --replay, read in full, and how it plays (--replay-timing, -loop, -match, -repeat).
    std::optional<Recording> replay;
    std::string replayPath;
    ReplaySettings replaySettings;
};

// How the scale the options ask for starts.
RuntimeSettings RuntimeSettingsOf(const Options& options);

// Reads the command line into `options`. When the program must end at once
// (--help, --version, a usage error) it says so on `out` or `err` and gives
// the exit status.
std::optional<int> ParseOptions(int argc, const char* const* argv, Options& options, std::ostream& out,
                                std::ostream& err);
