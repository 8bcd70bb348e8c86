// Protocol files as a user meets them: the README's example loaded without a
// rebuild, --check-protocol naming the line of each fault, and a bad file
// that never starts a scale.
#include "CliProcess.h"
#include "FamilyRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// Runs the command-line program as a child process on protocol files written in TOML and checks
// what comes back: replies, summary, error lines and exit code. The good cases load one example
// file and hand RunFamilyCases rows of scale commands, bytes sent and bytes expected. The bad
// cases draw on one table of faulty texts, each written to a scratch file before the program is
// pointed at it. That table feeds both the checking run and the run that would otherwise open a
// scale.
const std::string Example = std::string(EXAMPLES_DIR) + "/protocols/acme.toml";

// The example's line for a weight text: its checksum worked out here.
std::string AcmeLine(const std::string& body) {
    // The check is the XOR of the body's bytes alone; the \x02, the * and the line end stay out of
    // it. For a body of AB it is 0x41 ^ 0x42 = 0x03, written 03, since %02X keeps the leading
    // zero.
    unsigned check = 0;
    // Where char is signed, the cast keeps a byte above 0x7F from being sign-extended. check then
    // never exceeds 0xFF, and its two digits with the ending null fill hex exactly.
    for (const char c : body) check ^= static_cast<unsigned char>(c);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", check);
    return "\x02" + body + "*" + hex + "\r\n";
}

TEST(ProtocolFileProgram, TheReadmesExampleRunsWithItsChecksumAndStream) {
    // 50 is the least acme-rate-ms takes, a tenth of its default of 500, so the stream rows get
    // their lines sooner.
    RunFamilyCases({{"acme", {"--protocol", Example, "--set", "acme-rate-ms=50"},
                     {
                         {{"motion off", "load 1.25"}, "P\r\n", AcmeLine("GS +001.250 kg")},
                         {{}, "T\r\n", "OK\r\n"},
                         {{}, "P\r", AcmeLine("NT +000.000 kg")},
                         {{"load 0.5"}, "P\n", AcmeLine("NT -000.750 kg")},
                         {{"motion on"}, "Z\r\n", "NO\r\n"},
                         {{"motion off", "tare clear"}, "PT0.2\r\n", "OK\r\n"},
                         {{}, "PTx\r\n", "?\r\n"},
                         {{}, "S\r\n", AcmeLine("NT +000.300 kg"), Exchange::Comes::InStream},
                         {{"load 16"}, "", AcmeLine("OV +015.800 kg"), Exchange::Comes::InStream},
                         {{}, "E\r\n", "OK\r\n", Exchange::Comes::Last},
                         {{}, "HELLO\r\n", "?\r\n"},
                     }}});
}

// A loaded protocol is a row of the one table: switched to and from like the others.
TEST(ProtocolFileProgram, ALoadedProtocolIsSwitchedToLikeABuiltInOne) {
    // The load is set in the first row only and still reads 1.250 under all three protocols: a
    // switch changes how the weight is asked for and written, not the weight.
    RunFamilyCases({{"acme, sbi, acme", {"--protocol", Example},
                     {
                         {{"motion off", "load 1.25", "protocol sbi"}, "\x1BP", "N     +    1.250 kg \r\n"},
                         {{"protocol acme"}, "P\r\n", AcmeLine("GS +001.250 kg")},
                         {{"protocol dollar"}, "$", "001.250\r"},
                     }}});
}

TEST(ProtocolFileProgram, CheckProtocolSummarisesAGoodFile) {
    Cli cli({"--check-protocol", Example});
    EXPECT_EQ(cli.Process().ReadLine(5s).value_or(""),
              "acme (9600,8N1): ACME C-100 (made up): P prints, T tares, Z zeroes, PT<kg> presets a tare, S and E "
              "start and end a stream");
    // Gathers lines until ReadLine gives nothing, so the searches below don't depend on their
    // order or on what stands between them.
    std::string all;
    while (const auto line = cli.Process().ReadLine(1s)) all += *line + "\n";
    EXPECT_NE(all.find("  acme-rate-ms=500 (a whole number of at least 50): how often the stream sends a line"), std::string::npos) << all;
    // The expected text stops at the *, which leaves the checksum digits out of the comparison.
    EXPECT_NE(all.find("    P -> <STX>GS +001.250 kg*"), std::string::npos) << all;
    // The same request and weight again, opening MO instead of GS: the summary lists more than one
    // answer to P.
    EXPECT_NE(all.find("    P -> <STX>MO +001.250 kg*"), std::string::npos) << all;
    EXPECT_EQ(cli.Process().Wait(5s), 0);
}

// One faulty file. Each error is only the beginning of the message, so "2: " checks little more
// than the line number; an entry that starts with a space is a fault reported without a line.
// Errors stand in the order they are printed.
struct Broken {
    const char* what;
    std::string text;
    std::vector<std::string> errors;  // the lines on stderr, after "FILE:"
};

const std::string Good = "name = \"broken\"\n[[request]]\nmatch = \"P\"\n";

const Broken BrokenFiles[] = {
    {"not TOML", "name = \"broken\"\n[[request]\nmatch = \"P\"\n", {"2: "}},
    // toml++ 3.3 asserts on these (and assumes them away in a release build): they never reach it.
    {"a table header without a name", "name = \"broken\"\n[[\r\n[[request]]\nmatch = \"P\"\n", {"2: a table's header starts with its name"}},
    {"a table header of a comment", Good + "[#\n", {"4: a table's header starts with its name"}},
    {"a brace closing a list", Good + "reply = [\n  }\n]\n", {"5: a } inside [...], where a value or ] belongs"}},
    {"a control character", "name = \"bro\x01ken\"\n", {"1: a control character"}},
    {"a letter beyond ASCII in a key", Good + "r\xC3\xA9ply = 'x'\n", {"4: a character beyond ASCII outside a comment line"}},
    {"a letter beyond ASCII after a sign in a list", Good + "reply = [\n  -\"b\xC3\xA1scula\"]\n", {"5: a character beyond ASCII outside a comment line"}},
    {"no name", "[[request]]\nmatch = \"P\"\n", {" name: missing"}},
    {"a name no --protocol takes", "name = \"Big Scale\"\n[[request]]\nmatch = \"P\"\n",
     {"1: name: must be lower-case letters, digits and -, at most 32"}},
    {"a key misspelt", Good + "repyl = \"x\"\n", {"4: request[0].repyl: is no key here; the keys are match, if, action, "}},
    {"a field no template has", Good + "reply = '{weigth}'\n", {"4: request[0].reply: {weigth} is no field; "}},
    {"a field's option wrong", Good + "reply = '{shown width=99}'\n", {"4: request[0].reply: width takes 0 to 64 (character 1)"}},
    {"an escape short of a digit", Good + "reply = '\\x4'\n", {"4: request[0].reply: \\x takes exactly two hex digits at character 1"}},
    {"a state no scale is in", Good + "reply = [[\"moving\", \"x\"]]\n", {"4: request[0].reply[0]: \"moving\" is none of stable, motion, "}},
    {"a checksum over no mark", Good + "reply = 'A{checksum from=start}'\n", {"4: request[0].reply: checksum: no mark start before it"}},
    {"an action without its capture", Good + "action = \"preset-tare\"\n", {"3: request[0].match: preset-tare needs a capture named tare"}},
    {"an action nobody knows", Good + "action = \"jump\"\n", {"4: request[0].action: \"jump\" is none of none, tare, "}},
    {"a unit nobody weighs in", Good + "[units]\nst = \"stone\"\n", {"5: units.st: is none of kg, g, lb, oz or gn, nor pcs (a count's)"}},
    {"a unit key's round of a unit nobody weighs in", Good + "action = \"next-unit\"\nunits = [\"g\", \"st\"]\n",
     {"5: request[0].units: \"st\" is none of kg, g, lb, oz or gn"}},
    {"a unit key's round of no unit", Good + "action = \"next-unit\"\nunits = []\n", {"5: request[0].units: names no unit to go round"}},
    {"the unit of what no scale shows", Good + "reply = '{unit of=tare}'\n", {"4: request[0].reply: of takes shown or count (character 1)"}},
    {"a reply of a number", Good + "reply = 5\n", {"4: request[0].reply: must be a template or a list of [CONDITION, TEMPLATE] pairs"}},
    {"a setting's default it doesn't take", "name = \"broken\"\n[settings.rate]\ndefault = \"fast\"\nleast = 10\n[[request]]\nmatch = \"P\"\n",
     {"3: settings.rate.default: \"fast\" is not a whole number of at least 10"}},
    {"a named reply nobody wrote", Good + "reply = '@nothing'\n", {"4: request[0].reply: no reply nothing (character 1)"}},
    {"nothing ends a request", "name = \"broken\"\n[framing]\nends = ''\n[[request]]\nmatch = \"P\"\n",
     {"2: framing: nothing ends a request: give ends, length, complete-on-match or timeout-ms"}},
    {"two faults, each named",
     "name = \"broken\"\n[[request]]\nmatch = \"P\"\nreply = '{nope}'\n[[request]]\nmatch = \"Q{\"\n",
     {"4: request[0].reply: {nope} is no field; ", "6: request[1].match: a { at character 2 is never closed"}},
    {"no request and no stream", "name = \"broken\"\n", {" request: a protocol needs a request or a stream"}},
    {"far too long", "name = \"broken\"\n#" + std::string(70'000, 'x') + "\n", {" the file is longer than 65536 bytes"}},
};

TEST(ProtocolFileProgram, CheckProtocolNamesTheLineAndFieldOfEveryFault) {
    Scratch scratch;
    const std::string path = scratch.Path("broken.toml");
    for (const Broken& b : BrokenFiles) {
        SCOPED_TRACE(b.what);
        // The stream is a temporary, closed at the end of this statement, so the whole text is
        // written before the child opens the file. Opening it again drops the previous row's text.
        std::ofstream(path, std::ios::binary) << b.text;
        Cli cli({"--check-protocol", path});
        for (const std::string& expected : b.errors) {
            const std::string line = cli.ErrorLine(5s).value_or("(none)");
            // rfind from position 0 can only match at the start of the line, so this is a prefix
            // test: a message may run on, as where it lists the keys.
            EXPECT_EQ(line.rfind(path + ":" + expected, 0), 0u) << line;
        }
        // A row with two errors has used up both by now, so a fault reported twice fails here.
        EXPECT_FALSE(cli.ErrorLine(200ms)) << "one line a fault";
        EXPECT_EQ(cli.Process().Wait(5s), 2);
    }
}

TEST(ProtocolFileProgram, ABadFileNeverStartsAScale) {
    Scratch scratch;
    const std::string path = scratch.Path("broken.toml");
    // The first breaks the file's syntax; the second is sound TOML whose content doesn't hold
    // together. Both must stop the program before it opens anything.
    for (const Broken& b : {BrokenFiles[3], BrokenFiles[15]}) {
        SCOPED_TRACE(b.what);
        std::ofstream(path, std::ios::binary) << b.text;
        Cli cli({"--virtual", scratch.Path("scale"), "--protocol", path});
        EXPECT_EQ(cli.Process().Wait(5s), 2);
        EXPECT_FALSE(cli.Process().ReadLine(100ms)) << "no ready";
        // symlink_status looks at the name itself, so a link left dangling by the exited child
        // would still be found. Following the link would report nothing there.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(scratch.Path("scale"))));
    }
    // A folder reads as nothing and a pipe may never end: neither is read.
    std::filesystem::create_directory(scratch.Path("folder.toml"));
    // Opening a pipe to read normally blocks until a writer comes, and none does here, so a
    // program that tried would outlast the Wait below. Without the pipe, the rows naming it would
    // test a missing file instead, hence ASSERT.
    ASSERT_EQ(::mkfifo(scratch.Path("pipe.toml").c_str(), 0600), 0);
    // These messages have no line number and are compared whole. The last file is refused for its
    // name: sbi is known already, as the switching test above relies on.
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--virtual", "--protocol", scratch.Path("none.toml")}, scratch.Path("none.toml") + ": can't be read"},
             {{"--virtual", "--protocol", scratch.Path("folder.toml")},
              scratch.Path("folder.toml") + ": is a folder, not a protocol file"},
             {{"--virtual", "--protocol", scratch.Path("pipe.toml")},
              scratch.Path("pipe.toml") + ": is not a plain file, so it isn't read"},
             {{"--check-protocol", scratch.Path("pipe.toml")},
              scratch.Path("pipe.toml") + ": is not a plain file, so it isn't read"},
             {{"--virtual", "--protocol", EXAMPLES_DIR "/../protocols/families/sbi.toml"},
              "simbalanza-cli: --protocol: " EXAMPLES_DIR "/../protocols/families/sbi.toml: the name sbi, or a setting's, is taken by a protocol already known: give the file's protocol a name of its own"},
         }) {
        Cli cli(args);
        EXPECT_EQ(cli.Process().Wait(5s), 2);
        EXPECT_EQ(cli.ErrorLine(1s).value_or("(none)"), message);
    }
}

}  // namespace
