/*
 * Turns the command line into an Options, or into an exit status when the program should end at
 * once. CLI11 first stores each option's text in a Given; a chain of readers then checks the texts
 * and fills Options, each reader returning no value to go on or a status to stop. Their order
 * matters: the mode comes first, then the protocol and settings, then the scale, whose limits
 * bound the weight, and the scenario and replay build on those. Wrong usage is reported on `err`
 * as a line naming the option.
 */
#include "Options.h"

#include "ByteText.h"
#include "DivisionText.h"
#include "MassText.h"
#include "LineText.h"
#include "ListenAddress.h"
#include "ProtocolCheck.h"
#include "ProtocolFileLoad.h"
#include "MatchRules.h"
#include "RecordingReader.h"
#include "ProtocolNames.h"
#include "WeightFields.h"
#include "ChangeFields.h"
#include "Grams.h"
#include "RuntimeState.h"
#include "SeparatorNames.h"
#include "SettingNames.h"
#include "WeightText.h"
#include "WholeNumber.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <functional>
#include <vector>


namespace {

constexpr const char* Program = "simbalanza-cli";

// A std::string rather than a constant like AfterProtocols, because the unit choices are joined in
// at start-up. It ends without a line break, as each row of ProtocolsTable begins with one.
const std::string BeforeProtocols = R"(Commands on standard input, one a line, each answered with one line "ok ..." or "error: ...":
  weight KG (or load KG), load VALUE UNIT (load 5.025 lb), tare, tare clear, tare KG, tare VALUE UNIT,
  zero, key tare|zero|print|home [held] (an operator's press), motion auto|on|off, unit )" + UnitChoices("|", "|") + R"(,
  count VALUE UNIT|sample N|off (count pieces of that weight, count 0.81 g, or of the net over N), protocol NAME,
  line SPEED[,FRAMING]|default, separator point|comma, status, start, stop, quit
It prints "ready WHERE [control ADDRESS] [panel URL] [seed N]" on standard output once it answers
(read the words after WHERE as name and value pairs: more may come).
SIGINT, SIGTERM and SIGHUP end it with status 0; 1 is a failure to run, 2 a wrong command line.
See man simbalanza-cli.

Protocols (--protocol) and their lines (--line overrides them):)";

constexpr const char* AfterProtocols = R"(Under every protocol but dollar the load goes from 0 to twice the capacity (for overloads).
--unit, --capacity and --division make another scale (--unit lb --capacity 30 --division 0.01);
dollar's answer and range stay the window's whatever they say.
The scale: 15 kg by 1 g, shown in kg, stable, zero captured; a change of more than 1 g is motion for
1.5 s (2 s above 1000 g). Unconfirmed defaults (no manual settles them):
  underload below -20 d; MT-SICS S, Z, T give up on stability after 3 s; SMA R repeats 5 times a second;
  the Toledo frame rate of 10 a second; 9600,7E1 for nci, ecr and toledo; 9600,8N1 for sma.

A scenario file (--scenario) holds one step a line, a time in seconds from "ready" and a command:
  0.0 load 0
  1.0 load 1.250
  2.5 tare
Blank lines and lines starting with # are skipped. When the last step has run the scale keeps running.
The fault commands below take their place in a scenario too ("2.0 drop next 3", "4.0 unplug 1.5").

Faults, on standard input, in a scenario, and over --control (PUT /faults, POST /unplug, POST /plug):
  delay MS [JITTER_MS]  each reply waits MS plus a uniform 0..JITTER_MS
  pace on|off           replies and unasked output leave byte by byte at the line's speed
  drop P                each reply is withheld with probability P (0..1)
  drop next N           the next N replies are withheld
  garble P              with probability P a reply has one bit flipped (or Toledo's checksum spoilt)
  truncate P            with probability P a reply is cut after a random byte
  noise D               while stable, the shown weight flickers by up to D divisions (not dollar's
                        answer, which is the load as set)
  garbage N             N random bytes to the host now
  unplug [SECONDS]      the line goes, for SECONDS (three decimals at most) or until plug; no start
                        until it is back: --virtual hangs up the host's end
                        and brings the same path back, --tcp disconnects the host and refuses others,
                        --port neither answers nor reads (on Windows, where --virtual isn't, the
                        --tcp and --port rows apply)
  plug                  the line back
  power off|on          off answers nothing; on is the protocol's power-up (MT-SICS sends I4, the
                        zero is not yet captured); over --control, PUT /faults {"powered": false}
  faults clear          a perfect scale again: no faults, plugged, powered
--seed N makes every random choice repeatable; the seed is on the "ready" line when faults are set
at the start, and in every fault command's answer and GET /state.

A real scale in the loop:
  --tap PORT with --virtual or --tcp sits between a host and the real scale on PORT: the bytes pass
  unchanged both ways at once, --log shows each chunk, --record FILE keeps them (JSON lines, with
  times in microseconds), the faults act on what reaches the host, and a scale that goes away is
  an unplugged line to the host until it is back.
  --replay FILE (with --virtual, --port or --tcp) answers like the scale recorded in FILE (or in a
  --log-format json log): each request that matches a recorded one gets the reply recorded after
  it, on its recorded delay; several replies to one request play in order, then the last again
  (--replay-repeat cycle: from the first). What the scale sent before the first request plays on
  its recorded times (--replay-loop: again and again) until a request comes. A request nobody
  recorded gets nothing (or what the file's "unmatched" line says) and the log line "unmatched
  request". --replay-match loosens the matching: exact (the default) or any of whitespace (spaces
  and tabs left out), checksum[=N] (the N bytes before the line end are anything), counter=AT[:LEN]
  (LEN bytes from byte AT, counting from 1, are anything), separated by commas. Neither a tap nor a
  replay has a scale to change: load, tare, keys and the like are refused; faults apply.

Exit status:
  0  ended as asked (quit, SIGINT, SIGTERM, --help, --list-ports)
  1  it couldn't run: a port that can't be opened, an address in use
  2  the command line was wrong; nothing was opened)";

// Used both for a missing value, through Takes, and for a malformed one, in ReadMode and
// ReadExtras, so the two messages agree.
constexpr const char* EndpointTakes =
    "[ADDRESS:]PORT with an IP address (127.0.0.1, [::1]) or localhost and a port from 0 to 65535";

// What each option's value may be, for messages.
const std::pair<const char*, std::string> Takes[] = {
    {"--port", "a port name as --list-ports shows it"},
    {"--virtual", "the path of the link to make"},
    {"--tcp", EndpointTakes},
    {"--control", EndpointTakes},
    {"--weight", std::string("a weight of ") + WeightRange},
    {"--separator", SeparatorChoices},
    {"--log-format", "text or json"},
    {"--protocol", "a protocol name or the path of a protocol file (.toml)"},
    {"--check-protocol", "the path of a protocol file (.toml)"},
    {"--line", "SPEED[,FRAMING] like 9600,7E1"},
    {"--scenario", "a file of timed commands"},
    {"--scales", "a TOML file of [[scale]] tables"},
    {"--unit", UnitChoices()},
    {"--set", "NAME=VALUE"},
    {"--capacity", "a decimal weight in the unit"},
    {"--division", "1, 2 or 5 times 10^n in the unit, n from -6 to 3, like 0.01 or 20"},
    {"--piece-weight", "a decimal weight in the unit, above 0 and at most the capacity"},
    {"--seed", "a whole number from 0 to 18446744073709551615"},
    {"--tap", "the real scale's port, as --port takes it"},
    {"--record", "the path of the recording to write"},
    {"--replay", "a recording or a --log-format json log"},
    {"--replay-timing", "recorded, none or a factor for every delay (0.5 halves them)"},
    {"--replay-match", "exact, or whitespace, checksum[=N], counter=AT[:LEN] separated by commas"},
    {"--replay-repeat", "last or cycle"},
};

// A user's value inside a message: control bytes can't break the line.
std::string Shown(const std::string& value) { return ReadableBytes(value); }

// One row a protocol: its name, its line and what it speaks.
std::string ProtocolsTable() {
    // Each row starts with a line break and the last is followed by one more, so the table fits
    // between the two halves of the help text without either adding its own.
    std::string rows;
    for (const ProtocolEntry& entry : Protocols())
        rows += "\n  " + LeftAligned(std::string(entry.name), 14) + LeftAligned(LineText(entry.DefaultLine()), 10) +
                std::string(entry.help);
    return rows + "\n";
}

// A message of CLI11's or ours as one line.
std::string OneLine(std::string text) {
    // Inner line breaks become spaces and trailing ones vanish: "a\nb\n" turns into "a b". This
    // keeps each usage error to a single line on `err`.
    for (char& c : text)
        if (c == '\n') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The limit of 65535 is what makes the narrowing cast lossless. 0 is accepted, and `port` is left
// alone when the text is no number in range.
bool ParsePort(const std::string& text, unsigned short& port) {
    const auto value = ParseWholeNumber(text, 65535);
    if (!value) return false;
    port = static_cast<unsigned short>(*value);
    return true;
}

}  // namespace

// On false the endpoint may already hold a new address, since that is stored before the port is
// read; callers must then not use it.
bool ParseEndpoint(const std::string& text, Endpoint& endpoint) {
    // The last colon is the one before the port, even with IPv6: "[::1]:8080" splits into "[::1]"
    // and "8080".
    const std::size_t colon = text.rfind(':');
    // Without a colon the whole text is the port, so "8080" means port 8080 on the loopback
    // address.
    if (colon == std::string::npos) {
        endpoint.address = "127.0.0.1";
        return ParsePort(text, endpoint.port);
    }
    std::string address = text.substr(0, colon);
    // The brackets are removed before the address is parsed and stored, so "[::1]" is kept as
    // "::1". Without brackets a text such as "::1:80" can't be told apart from a longer address,
    // and is refused.
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
        if (address.find(':') == std::string::npos) return false;  // brackets are for IPv6 only
    } else if (address.find(':') != std::string::npos) {
        return false;  // an IPv6 address needs its brackets
    }
    // Parsed only as a check: the endpoint keeps the address as text, and `ip` is dropped.
    boost::asio::ip::address ip;
    if (!ParseListenAddress(address, ip)) return false;
    endpoint.address = address;
    return ParsePort(text.substr(colon + 1), endpoint.port);
}

namespace {

// The options' texts as given; each reader below checks its own.
struct Given {
    // Declare binds these members to CLI11 by reference, so the Given must outlive the parsing. An
    // empty string doesn't say whether an option was left out or given empty; the readers ask
    // app.count for that.
    bool listPorts = false, logTraffic = false, quitOnEof = false, panel = false, replayLoop = false;
    std::string checkProtocol;
    std::string port, virtualPath, scales, tcp, weight, separator, logFormat, control, protocol, line, scenario, unit,
        capacity, division, pieceWeight, seed, tap, record, replay, replayTiming, replayMatch, replayRepeat;
    std::vector<std::string> sets;
};

using Usage = std::function<std::optional<int>(const std::string& message)>;

void Declare(CLI::App& app, Given& given) {
    app.set_version_flag("--version", std::string(Program) + " " + SIMBALANZA_VERSION);
    // The protocol and settings tables are generated, so the help follows the tables the program
    // uses rather than a copy of them.
    app.footer(BeforeProtocols + ProtocolsTable() + AfterProtocols +
               "\n\nSettings (--set NAME=VALUE; the defaults shown, d is the division):" + SettingsTable() +
               "\n\nFaults (--set NAME=VALUE; all off by default):" + FaultSettingsTable());
    app.get_formatter()->column_width(32);
    app.add_option("--port", given.port, "Answer on this port, as the window lists it (ttyUSB0, pts/3, COM7)")
        ->type_name("NAME");
    // The value may be left out, so an empty path is valid here. ReadMode therefore recognises the
    // option by its count and passes the path on unchecked, where --port refuses an empty name.
    app.add_option("--virtual", given.virtualPath,
                   "Make a virtual pair and answer on it; the host's end is printed, and PATH, when given, "
                   "becomes a link to it")
        ->type_name("[PATH]")
        ->expected(0, 1);
    app.add_option("--tcp", given.tcp, "Answer one TCP host at a time (address 127.0.0.1 unless given)")
        ->type_name("[ADDRESS:]PORT");
    app.add_option("--scales", given.scales,
                   "Run every scale of FILE, a TOML file of [[scale]] tables whose keys are these options' names")
        ->type_name("FILE");
    app.add_flag("--list-ports", given.listPorts, "Print the ports the window would offer (name, tab, device) and end");
    app.add_option("--protocol", given.protocol, "The protocol to speak (default dollar; see below), or FILE.toml to load one")
        ->type_name("NAME|FILE");
    app.add_option("--check-protocol", given.checkProtocol,
                   "Read a protocol file and print every fault with its line, or its requests and sample replies, and end")
        ->type_name("FILE");
    app.add_option("--line", given.line, "The line, over the protocol's own (9600,7E1; a speed alone keeps the framing)")
        ->type_name("SPEED[,FRAMING]");
    app.add_option("--weight", given.weight, "The load, 0 to 15.000 under dollar, else to twice the capacity (default 0.000)")
        ->type_name("KG");
    app.add_option("--scenario", given.scenario, "Play the timed commands of FILE from the start (see below)")
        ->type_name("FILE");
    app.add_option("--unit", given.unit, "The unit capacity and division are given in and the scale starts in (default kg)")
        ->type_name(UnitChoices("|", "|"));
    app.add_option("--capacity", given.capacity, "The capacity in that unit (default 15 kg)")->type_name("VALUE");
    app.add_option("--division", given.division, "The division d in that unit: 1, 2 or 5 x 10^n, n from -6 to 3 (default 0.001 kg)")
        ->type_name("VALUE");
    app.add_option("--piece-weight", given.pieceWeight,
                   "Count pieces of this weight in that unit: a counting scale (default: it weighs)")
        ->type_name("VALUE");
    app.add_option("--separator", given.separator, "The decimal separator (default point)")->type_name("point|comma");
    app.add_option("--seed", given.seed, "Every fault's random choice from this seed (default: one at random)")
        ->type_name("N");
    // Bound to a vector, so the option can be repeated; ReadProtocol applies the assignments in
    // the order they are held.
    app.add_option("--set", given.sets, "Set one of the settings below (repeatable)")->type_name("NAME=VALUE");
    app.add_flag("--log", given.logTraffic, "One line on stderr for every delivery and reply");
    app.add_option("--log-format", given.logFormat, "The log's lines as text (default) or JSON; turns the log on")
        ->type_name("text|json");
    app.add_option("--control", given.control, "HTTP control interface (address 127.0.0.1 unless given; 0 picks a port)")
        ->type_name("[ADDRESS:]PORT");
    app.add_flag("--panel", given.panel,
                 "Open the browser panel: serves it on --control, or on a free port of 127.0.0.1, and opens the "
                 "default browser at it");
    app.add_option("--tap", given.tap,
                   "Pass the bytes between the host (--virtual or --tcp) and the real scale on PORT, unchanged")
        ->type_name("PORT");
    app.add_option("--record", given.record, "With --tap: write every chunk both ways to FILE as it passes")
        ->type_name("FILE");
    app.add_option("--replay", given.replay, "Answer like the scale recorded in FILE (a recording or a JSON log)")
        ->type_name("FILE");
    app.add_option("--replay-timing", given.replayTiming,
                   "The replies' delays as recorded (default), none, or the recorded ones times FACTOR")
        ->type_name("recorded|none|FACTOR");
    app.add_flag("--replay-loop", given.replayLoop, "Play the recorded unasked output again each time it ends");
    app.add_option("--replay-match", given.replayMatch,
                   "How requests match recorded ones (default exact; see below)")
        ->type_name("RULES");
    app.add_option("--replay-repeat", given.replayRepeat,
                   "A request asked more often than recorded gets the last reply again (default) or cycles")
        ->type_name("last|cycle");
    app.add_flag("--quit-on-eof", given.quitOnEof,
                 "End as quit does when standard input ends (a test harness that dies takes the scale with it)");
}

// What a scales file gives each of its scales, not the command line.
constexpr const char* PerScale[] = {"--protocol", "--line",      "--weight",       "--scenario",
                                    "--unit",     "--capacity",  "--division",     "--piece-weight",
                                    "--separator", "--seed",     "--set"};

// Picks what the program will do and checks that exactly one choice was made. It runs before the
// other readers because ReadTap and ReadReplay look at options.mode.
std::optional<int> ReadMode(const CLI::App& app, const Given& given, Options& options, const Usage& usage) {
    // Each option adds 0 or 1, however often it was counted: --port with --tcp gives 2, none of
    // them gives 0, and both sums are refused below.
    const int modes = static_cast<int>(app.count("--port") > 0) + static_cast<int>(app.count("--virtual") > 0) +
                      static_cast<int>(app.count("--tcp") > 0) + static_cast<int>(app.count("--list-ports") > 0) +
                      static_cast<int>(app.count("--check-protocol") > 0);
    // Handled before the check on the sum, because --scales is not part of it and a correct
    // command line with --scales would have a sum of 0.
    if (app.count("--scales")) {
        if (modes) return usage("--scales: leave out --port, --virtual, --tcp and --list-ports: the file gives each scale its port");
        if (given.scales.empty()) return usage("--scales: needs a file");
        // Refused rather than ignored, so that nobody takes a command-line value to apply to the
        // scales in the file.
        for (const char* option : PerScale)
            if (app.count(option))
                return usage(std::string(option) + ": give it in the scales file, in a [[scale]] or in [defaults]");
        // These concern a single connection, so they can't be shared by several scales.
        for (const char* option : {"--tap", "--record", "--replay"})
            if (app.count(option)) return usage(std::string(option) + ": one scale's, not a scales file's");
        options.mode = Options::Mode::Scales;
        options.scalesFile = given.scales;
        return std::nullopt;
    }
    if (modes != 1) return usage("give one of --port, --virtual, --tcp, --list-ports or --check-protocol");
    // --check-protocol has no branch here and leaves the mode as it was; ParseOptions acts on that
    // option straight after this reader, before the mode is looked at again.
    if (app.count("--port")) {
        if (given.port.empty()) return usage("--port: needs a port name");
        options.mode = Options::Mode::Port;
        options.port = given.port;
    } else if (app.count("--virtual")) {
        options.mode = Options::Mode::Virtual;
        options.virtualPath = given.virtualPath;
    } else if (app.count("--tcp")) {
        options.mode = Options::Mode::Tcp;
        if (!ParseEndpoint(given.tcp, options.tcp)) return usage("--tcp: " + Shown(given.tcp) + " is not " + EndpointTakes);
    } else if (app.count("--list-ports")) {
        options.mode = Options::Mode::ListPorts;
    }
    return std::nullopt;
}

// --protocol FILE: the file read and its protocol added to the table, or every fault said.
std::optional<int> LoadProtocol(const std::string& path, Options& options, std::ostream& err) {
    // The path goes in twice: as it is, to open the file, and in readable form, for the messages.
    // A name in the result means success; otherwise the faults say why.
    const ProtocolFileLoad load = LoadProtocolFile(path, Shown(path));
    if (!load.name.empty()) {
        options.protocol = load.name;
        return std::nullopt;
    }
    // This case is a single fault, put on the program's own line; it needs the list to hold at
    // least one entry. In the other case each fault has its own line and a last one says which
    // option failed.
    if (load.taken) {
        err << Program << ": --protocol: " << load.faults.front() << "\n";
    } else {
        for (const std::string& fault : load.faults) err << fault << "\n";
        err << Program << ": --protocol: " << Shown(path) << " is no protocol file (see --check-protocol)\n";
    }
    return ExitUsage;
}

// --check-protocol FILE: the faults on `err`, or the summary on `out`.
int CheckProtocol(const std::string& path, std::ostream& out, std::ostream& err) {
    // Only reads the file: unlike LoadProtocol it sets no option, and its result is the exit
    // status itself. Having no description is what marks a failed read.
    const described::ProtocolFileRead read = described::ReadProtocolFile(path);
    if (!read.description) {
        err << FileErrorLines(Shown(path), read.errors);
        return ExitUsage;
    }
    out << ProtocolSummary(*read.description);
    return ExitOk;
}

// --protocol, --line, --set and --seed.
std::optional<int> ReadProtocol(const CLI::App& app, const Given& given, Options& options, const Usage& usage,
                                std::ostream& err) {
    // A known protocol's name is tried before the text is considered as a file, so such a name
    // never leads to a file being opened.
    if (app.count("--protocol")) {
        if (FindProtocol(given.protocol)) options.protocol = given.protocol;
        else if (NamesProtocolFile(given.protocol)) {
            // The faults have already been written by LoadProtocol, one a line, so its status is
            // passed on without a further usage message.
            if (const auto failed = LoadProtocol(given.protocol, options, err)) return failed;
        } else {
            return usage("--protocol: " + Shown(given.protocol) + " is none of " + ProtocolNameList() +
                         ", nor a protocol file (FILE.toml)");
        }
    }
    // Comes after the protocol because a speed alone borrows the framing of that protocol's own
    // line: 2400 under nci, whose line is 9600,7E1, means 2400,7E1. The lookup is dereferenced
    // unchecked, so options.protocol must name a known protocol, be it the default, a given name
    // or a loaded file's.
    if (app.count("--line")) {
        std::string error;
        options.line = ParseLine(given.line, FindProtocol(options.protocol)->DefaultLine(), &error);
        if (!options.line) return usage("--line: " + Shown(error));
    }
    // The settings start from the defaults in Options, and the outcome is stored there once the
    // whole list has been read. Fault settings gather in `faults` meanwhile.
    Tunables tunables{options.scale, options.protocols};
    FaultChange faults;
    for (const std::string& assignment : given.sets) {
        // The first equals sign divides name from value, so "a=b=c" is the name "a" with the value
        // "b=c". Text without one skips the faults and goes to ApplySetting as it stands.
        const std::size_t equals = assignment.find('=');
        if (equals != std::string::npos) {
            // Three outcomes: no value means the name is not a fault's and the scale's settings
            // get their turn; an empty string means it was applied; any other string is the error.
            const auto fault = ApplyFaultSetting(std::string_view(assignment).substr(0, equals),
                                                 std::string_view(assignment).substr(equals + 1), faults);
            if (fault && !fault->empty()) return usage("--set: " + Shown(*fault));
            if (fault) continue;
        }
        // ApplySetting knows only its own names, so for an unknown one the faults' names are added
        // to the message. This depends on its error beginning with exactly "no setting ".
        if (const std::string error = ApplySetting(assignment, tunables); !error.empty())
            return usage("--set: " + Shown(error) +
                         (error.rfind("no setting ", 0) == 0 ? ", and the faults' " + FaultSettingNames() : ""));
    }
    // Applied in one go after the loop, so the fault settings work together as a single change to
    // the starting faults.
    options.faults = faults.AppliedTo(options.faults);
    if (app.count("--seed")) {
        // No limit is passed, since a seed may be any unsigned 64-bit number, as the message says.
        const auto seed = ParseWholeNumber(given.seed);
        if (!seed) return usage("--seed: " + Shown(given.seed) + " is not a whole number from 0 to 18446744073709551615");
        options.seed = *seed;
    }
    options.scale = tunables.scale;
    options.protocols = tunables.protocols;
    return std::nullopt;
}

// --unit, --capacity and --division, which must make a scale together.
std::optional<int> ReadScale(const CLI::App& app, const Given& given, Options& options, const Usage& usage) {
    // A reference into options, so what --set stored there is the starting point and the options
    // below write over it.
    ScaleSettings& settings = options.scale;
    const std::string &unit = given.unit, &capacity = given.capacity, &division = given.division;
    // Read first, because the capacity and the piece weight are parsed in this unit: with --unit
    // lb, --capacity 30 means 30 lb.
    if (app.count("--unit")) {
        const auto parsed = ParseUnit(unit);
        if (!parsed) return usage("--unit: " + Shown(unit) + " is none of " + UnitChoices(", ", ", "));
        settings.unit = *parsed;
    }
    // Taken after --unit has been applied, so the messages below name the unit the user chose, or
    // the default one.
    const std::string unitName(UnitName(settings.unit));
    if (app.count("--capacity")) {
        std::string error;
        const auto mass = ParseMass(capacity, settings.unit, &error);
        // Zero parses as a mass, so it has to be refused separately from text that isn't one.
        if (!mass || *mass <= 0) return usage("--capacity: " + Shown(capacity) + " is not a weight above 0 and at most a million (in " + unitName + ")");
        settings.capacity = *mass;
    }
    if (app.count("--division")) {
        const auto parsed = ParseDivision(division);
        if (!parsed) return usage("--division: " + Shown(division) + " is not 1, 2 or 5 times 10^n, n from -6 to 3 (in " + unitName + ")");
        settings.division = *parsed;
    }
    // Has to follow --capacity, whose value is the upper bound here; a piece as heavy as the
    // capacity is still allowed.
    if (app.count("--piece-weight")) {
        const auto mass = ParseMass(given.pieceWeight, settings.unit);
        if (!mass || *mass <= 0 || *mass > settings.capacity)
            return usage("--piece-weight: " + Shown(given.pieceWeight) + " is not a weight above 0 and at most the capacity (in " +
                         unitName + ")");
        settings.pieceWeight = *mass;
    }
    // Values that are each valid may still not fit together, so the whole scale is judged at the
    // end. This runs even when none of the three options was given, which also covers what --set
    // changed.
    if (const std::string problem = settings.Problem(); !problem.empty()) return usage("the scale: " + problem);
    return std::nullopt;
}

// --weight, within the range of the scale and protocol read so far.
std::optional<int> ReadWeight(const CLI::App& app, const Given& given, Options& options, const Usage& usage) {
    // Leaves the default load when the option is absent. An empty value that was given goes on to
    // the parser, so it isn't mistaken for an absent one.
    if (given.weight.empty() && !app.count("--weight")) return std::nullopt;
    // The bound depends on the protocol and the capacity, so a temporary state is built from the
    // options read so far. For a 15 kg scale the limit is 30000 g under most protocols, being
    // twice the capacity, but 15000 g under dollar.
    const int maxGrams = MaxGramsUnder(RuntimeState(RuntimeSettingsOf(options)), options.protocol);
    const auto grams = ParseKilograms(given.weight, maxGrams);
    if (!grams) return usage("--weight: " + Shown(given.weight) + " is not a weight of " + LoadRange(maxGrams));
    options.grams = *grams;
    return std::nullopt;
}

// --separator, --log and --log-format.
std::optional<int> ReadOutput(const CLI::App& app, const Given& given, Options& options, const Usage& usage) {
    if (app.count("--separator")) {
        const auto separator = ParseSeparator(given.separator);
        if (!separator) return usage("--separator: " + Shown(given.separator) + " is neither point nor comma");
        options.separator = *separator;
    }
    // Asking for a format is enough to turn the log on, so --log-format json works without --log.
    options.log = given.logTraffic || app.count("--log-format") > 0;
    if (app.count("--log-format")) {
        if (given.logFormat == "json") options.logFormat = TrafficLog::Format::Json;
        else if (given.logFormat == "text") options.logFormat = TrafficLog::Format::Text;
        else return usage("--log-format: " + Shown(given.logFormat) + " is neither text nor json");
    }
    return std::nullopt;
}

// --control and --scenario, which need the rest read first.
std::optional<int> ReadExtras(const CLI::App& app, const Given& given, Options& options, const Usage& usage) {
    // The endpoint is parsed into a local first, so options.control is set only when the text was
    // right.
    if (app.count("--control")) {
        Endpoint endpoint;
        if (!ParseEndpoint(given.control, endpoint))
            return usage("--control: " + Shown(given.control) + " is not " + EndpointTakes);
        options.control = endpoint;
        options.controlGiven = true;
    }
    options.panel = given.panel;
    // The panel needs the HTTP interface to be served on, so one with the default endpoint is made
    // when --control is absent. controlGiven is not set in that case, which keeps a requested
    // interface distinguishable from one made for the panel.
    if (given.panel && !options.control) options.control = Endpoint{};
    if (app.count("--scenario")) {
        if (given.scenario.empty()) return usage("--scenario: needs a file");
        std::string error;
        // The steps are checked against the scale as it will start, so the protocol, line,
        // settings, weight and separator must all have been read by now. A load in the file is
        // thus held to this scale's range, not the default one's.
        options.scenario = LoadScenario(given.scenario, RuntimeState(RuntimeSettingsOf(options)), error);
        if (!options.scenario) return usage("--scenario: " + error);
    }
    options.quitOnEof = given.quitOnEof;
    return std::nullopt;
}

// --tap and --record, on the host's side the mode gave.
std::optional<int> ReadTap(const CLI::App& app, const Given& given, Options& options, const Usage& usage) {
    if (app.count("--tap")) {
        if (given.tap.empty()) return usage("--tap: needs the real scale's port");
        // A tap needs a second side for the host to connect to, and only these two modes make one;
        // --port would name another existing port.
        if (options.mode != Options::Mode::Virtual && options.mode != Options::Mode::Tcp)
            return usage("--tap: give the host's side with --virtual or --tcp");
        // Both decide where the host's answers come from. As the pair is refused here, ReadReplay
        // needn't check for a tap.
        if (app.count("--replay")) return usage("--tap and --replay: one at a time");
        options.tap = given.tap;
    }
    if (app.count("--record")) {
        // Tests the result of the block above, so --tap has to be read before --record.
        if (!options.tap) return usage("--record: records a tap; give --tap PORT");
        if (given.record.empty()) return usage("--record: needs a file");
        options.record = given.record;
    }
    return std::nullopt;
}

// --replay and how it plays.
std::optional<int> ReadReplay(const CLI::App& app, const Given& given, Options& options, const Usage& usage) {
    const bool replay = app.count("--replay") > 0;
    // Options that only shape a replay are refused without one instead of being silently dropped.
    // This must precede the early return below, which is the normal way out when nothing is
    // replayed.
    for (const char* option : {"--replay-timing", "--replay-loop", "--replay-match", "--replay-repeat"})
        if (app.count(option) && !replay) return usage(std::string(option) + ": plays a recording; give --replay FILE");
    if (!replay) return std::nullopt;
    if (options.mode == Options::Mode::ListPorts) return usage("--replay: give --virtual, --port or --tcp");
    if (given.replay.empty()) return usage("--replay: needs a file");
    ReplaySettings& settings = options.replaySettings;
    if (app.count("--replay-timing")) {
        // "recorded" changes nothing and so keeps the default timing. "none" is stored as 0, which
        // is why a typed factor must be above 0: "0" is refused, and "0.5" halves the delays.
        const std::string& timing = given.replayTiming;
        if (timing == "none") {
            settings.timing = 0;
        } else if (timing != "recorded") {
            double factor = 0;
            // from_chars ignores the locale, so the decimal sign is a point everywhere. It also
            // stops quietly at the first character that doesn't fit, so `end` must be compared
            // with the end of the text to refuse "0.5x".
            const auto [end, error] = std::from_chars(timing.data(), timing.data() + timing.size(), factor);
            // Written as !(factor > 0) rather than factor <= 0 so that "nan", which from_chars
            // accepts, is refused too; "inf" fails the upper bound.
            if (timing.empty() || error != std::errc() || end != timing.data() + timing.size() || !(factor > 0) ||
                factor > 1000)
                return usage("--replay-timing: " + Shown(timing) + " is none of recorded, none or a factor above 0 and at most 1000");
            settings.timing = factor;
        }
    }
    settings.loop = given.replayLoop;
    if (app.count("--replay-match")) {
        std::string error;
        const auto rules = ParseMatchRules(given.replayMatch, error);
        if (!rules) return usage("--replay-match: " + Shown(error));
        settings.rules = *rules;
    }
    if (app.count("--replay-repeat")) {
        if (given.replayRepeat == "last") settings.repeat = ReplaySettings::Repeat::Last;
        else if (given.replayRepeat == "cycle") settings.repeat = ReplaySettings::Repeat::Cycle;
        else return usage("--replay-repeat: " + Shown(given.replayRepeat) + " is neither last nor cycle");
    }
    // The recording is loaded after the replay options have been checked, so a mistake in those is
    // reported without reading the file.
    std::string error;
    options.replay = LoadRecording(given.replay, error);
    if (!options.replay) return usage("--replay: " + Shown(error));
    options.replayPath = given.replay;
    // The recorded line, unless the user gives another.
    if (!options.line && options.replay->header && !options.replay->header->line.empty()) {
        // Read over the protocol's own line, just as --line is, so a speed alone in the header
        // keeps the protocol's framing. A line from --line is already in options.line by now, and
        // so wins.
        options.line = ParseLine(options.replay->header->line, FindProtocol(options.protocol)->DefaultLine(), &error);
        if (!options.line) return usage("--replay: " + Shown(given.replay) + ": the header's line: " + Shown(error));
    }
    return std::nullopt;
}

}  // namespace

// No value means the options are complete and the program should run; a value is the status to end
// with, which may be a success, as after --help. Options may be partly filled when a status is
// returned.
std::optional<int> ParseOptions(int argc, const char* const* argv, Options& options, std::ostream& out,
                                std::ostream& err) {
    CLI::App app("A weighing scale on a serial line, a virtual pair or TCP, without a window: any "
                 "request holding \"$\" gets the weight as \"012.345\" and a carriage return.",
                 Program);
    Given given;
    Declare(app, given);
    // Returns the status as an optional so that a reader can report and stop in one statement. It
    // holds `err` by reference, and is used only while this call lasts.
    const Usage usage = [&err](const std::string& message) {
        err << Program << ": " << OneLine(message) << " (see --help)\n";
        return std::optional<int>(ExitUsage);
    };
    // CLI::Success derives from CLI::ParseError, so its handler must stay first; otherwise --help
    // and --version would be reported as wrong usage.
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // --help and --version
        app.exit(e, out, err);
        return ExitOk;
    } catch (const CLI::ParseError& e) {
        // A value missing or given twice: say what the option takes.
        const std::string what = e.what();
        // The colon is part of the comparison, so a message about "--replay-timing:" doesn't match
        // "--replay". An option missing from Takes falls through to CLI11's own words.
        for (const auto& [option, takes] : Takes)
            if (what.rfind(std::string(option) + ":", 0) == 0) return usage(std::string(option) + ": takes one value, " + takes);
        return usage(what);
    }
    if (const auto refused = ReadMode(app, given, options, usage)) return refused;
    // Ends here, before the other readers, so the remaining options are parsed by CLI11 but their
    // values are not checked.
    if (app.count("--check-protocol")) return CheckProtocol(given.checkProtocol, out, err);
    // Called apart from the loop below because it also needs `err`: faults in a protocol file are
    // written there directly, a line each.
    if (const auto refused = ReadProtocol(app, given, options, usage, err)) return refused;
    // In this order: each may need what those before it read.
    for (const auto reader : {ReadScale, ReadWeight, ReadOutput, ReadExtras, ReadTap, ReadReplay})
        if (const auto refused = reader(app, given, options, usage)) return refused;
    return std::nullopt;
}

// Also used during parsing, by ReadWeight and ReadExtras, where fields not read yet still hold
// their defaults.
RuntimeSettings RuntimeSettingsOf(const Options& options) {
    // The values are matched to the fields by position, so their order must follow the declaration
    // of RuntimeSettings. The load is kept in whole grams in Options and becomes a Mass here.
    return {options.protocol, options.line,         options.scale,
            options.protocols, GramsMass(options.grams), options.separator};
}
