// simbalanza-cli standing in for a scale of another unit and size, as a test
// pipeline for a pound or gram host drives it: loads and tares in that unit
// on standard input, over HTTP and in scenarios, and the README's recipes
// for real hosts, each run as shown there.
#include "CliProcess.h"
#include "ControlOf.h"
#include "Host.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class ScaleUnitProgram : public ::testing::Test {
protected:
    // Writing to a pipe or socket whose reader is gone raises SIGPIPE, which by default ends the
    // process. Ignored, it leaves a failed write, so one dead program can't take the whole test
    // run down.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
};

// `rfind` from position 0 can match only at the very start, so an "ok " further along doesn't
// count, nor does a bare "ok" without the space.
bool Ok(const std::string& answer) { return answer.rfind("ok ", 0) == 0; }

TEST_F(ScaleUnitProgram, LoadsAndTaresGoInInTheScalesUnitOnStdinOverHttpAndInScenarios) {
    const Scratch scratch;
    const std::string steps = scratch.Path("steps");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // program below opens the file.
    std::ofstream(steps) << "0 motion off\n0 load 2.5 lb\n";
    Cli cli({"--virtual", "--control", "0", "--protocol", "sics", "--unit", "lb", "--capacity", "30", "--division",
             "0.005", "--scenario", steps});
    const auto ready = cli.Ready();
    ASSERT_TRUE(ready);
    const auto control = ControlOf::FromReady(*ready);
    ASSERT_TRUE(control) << *ready;
    // The ready line names the control address; the terminal the host opens is then asked for over
    // that control.
    Host host = Host::Terminal(control->Where());
    // Waiting for this line puts both scenario steps behind the first weighing; without it the
    // host could ask before the load is on.
    ASSERT_EQ(cli.ErrorLine(), "scenario " + steps + ": played 2 steps; the scale keeps running");

    // The weight is right-aligned in ten characters, and the length of the expected reply tells
    // `Ask` how many bytes to read.
    const std::string scenario = "S S      2.500 lb\r\n";
    EXPECT_EQ(host.Ask("SI\r\n", scenario.size()), scenario);
    ASSERT_TRUE(Ok(cli.Command("load 5.025 lb")));
    const std::string loaded = "S S      5.025 lb\r\n";
    EXPECT_EQ(host.Ask("SI\r\n", loaded.size()), loaded);
    // A decimal comma is taken like a point: 5.025 - 1.025 leaves 4.000 net.
    ASSERT_TRUE(Ok(cli.Command("tare 1,025 lb")));
    const std::string net = "S S      4.000 lb\r\n";
    EXPECT_EQ(host.Ask("SI\r\n", net.size()), net);

    // Any unit the scale knows, whatever it shows: 2270 g is 5.0045 lb.
    const auto changed = control->Ask("PUT /state", R"({"load": "2270 g", "tare": "0.5 lb"})");
    EXPECT_EQ(changed.status, 200u) << changed.body.dump();
    // In steps of 0.005 lb, 5.0045 shows as 5.005; less the tare of 0.5 that is 4.505.
    const std::string grams = "S S      4.505 lb\r\n";
    EXPECT_EQ(host.Ask("SI\r\n", grams.size()), grams);

    const auto state = control->Ask("GET /state");
    EXPECT_EQ(state.body["unit"], "lb");
    EXPECT_EQ(state.body["capacity_shown"], "30.000");
    EXPECT_EQ(state.body["division_shown"], "0.005");
    EXPECT_EQ(state.body["shown"], "4.505");
    // The kilogram fields stay as they were, for hosts that read them.
    EXPECT_EQ(state.body["capacity"], "13.608");

    // Beyond the load's range (twice the capacity), in the unit it was given in.
    const struct {
        std::string line;
        std::string error;
    } refused[] = {
        {"load 60.001 lb", "error: load must be 0 to 60 lb; got \"60.001 lb\""},
        {"load 5 st", "error: load must be 0 to 27.215 kg, at most three decimals, '.' or ',', or a value and its "
                      "unit: kg, g, lb, oz or gn; got \"5 st\""},
        {"tare 30.1 lb", "error: tare must be true, false or a weight of 0 to 30 lb"},
    };
    // The load may reach 2 x 30 = 60 lb, the tare only 30. An unknown unit such as "st" gets the
    // load's range in kilograms instead: 60 lb is 27.2155 kg, written 27.215.
    for (const auto& r : refused) EXPECT_EQ(cli.Command(r.line), r.error);
    const auto beyond = control->Ask("PUT /state", R"({"load": "60.001 lb"})");
    EXPECT_EQ(beyond.status, 400u);
    // Same words as on standard input, without the "error: " in front.
    EXPECT_EQ(beyond.body["error"], "load must be 0 to 60 lb; got \"60.001 lb\"");
    EXPECT_EQ(control->Ask("GET /state").body["shown"], "4.505") << "a refusal changes nothing";
}

// The table "your host expects -> start the scale so" in README.
TEST_F(ScaleUnitProgram, TheRecipesForRealHostsRunAsTheReadmeShowsThem) {
    const struct {
        const char* host;
        std::vector<std::string> args;
        std::vector<std::string> setup;
        // Empty for a scale that sends unasked; the reply is then looked for in the stream.
        std::string request;
        // Some replies carry worked values: 12345 in steps of 20 shows 12340, and 1.235 x 1299
        // gives 1604. The Toledo frame ends in '+' (0x2B), which brings the sum of its 18 bytes to
        // 0x300, zero in the low seven bits. Literals are split where a digit after a hex escape
        // would be read as part of it.
        std::string reply;
    } recipes[] = {
        {"a lab balance host that insists on grams",
         {"--protocol", "sics", "--unit", "g", "--capacity", "220", "--division", "0.01"},
         {"motion off", "load 100 g"},
         "S\r\n",
         "S S     100.00 g\r\n"},
        {"the same host asking for the type and capacity",
         {"--protocol", "sics", "--unit", "g", "--capacity", "220", "--division", "0.01"},
         {},
         "I2\r\n",
         "I2 A \"SIMBALANZA 220.00 g\"\r\n"},
        {"a host that checks for its model",
         {"--protocol", "sics", "--unit", "g", "--capacity", "220", "--division", "0.01", "--set", "sics-type=XPR603S",
          "--set", "sics-serial=B021002593", "--set", "sics-software-id=12121306C"},
         {},
         "I2\r\n",
         "I2 A \"XPR603S 220.00 g\"\r\n"},
        {"a pound-only NCI host",
         {"--protocol", "nci", "--unit", "lb", "--capacity", "30", "--division", "0.01"},
         {"motion off", "load 5.03 lb"},
         "W\r",
         "\n005.03lb\r\n00\r\x03"},
        {"a pound-only ECR host",
         {"--protocol", "ecr", "--unit", "lb", "--capacity", "30", "--division", "0.01"},
         {"motion off", "load 5.03 lb"},
         "W\r",
         "\n005.03LB\r\nS00\r\x03"},
        // '2' (0x32) has three bits set: even parity sets bit 7.
        {"a host that reads 8 data bits and checks the parity bit itself",
         {"--protocol", "nci", "--line", "9600,8N1"},
         {"motion off", "load 0"},
         "S\r",
         "\n\xB2" "0\r\x03"},
        {"a truck scale's host",
         {"--protocol", "sics", "--capacity", "60000", "--division", "20"},
         {"motion off", "load 12345"},
         "SI\r\n",
         "S S      12340 kg\r\n"},
        {"a Toledo reader that needs 18-byte frames",
         {"--protocol", "toledo", "--capacity", "60", "--division", "0.01"},
         {"motion off", "load 12.34"},
         "",
         "\x02,0 001234000000\r+"},
        {"a till at a counter, Dialog 02",
         {"--protocol", "dialog", "--set", "dialog-variant=02", "--division", "0.005"},
         {"motion off", "load 1.235"},
         "\x04\x02" "01\x1B" "001299\x1B\x03" "\x04\x05",
         "\x06" "\x02" "02\x1B" "3\x1B" "01235\x1B" "001299\x1B" "001604\x03"},
    };
    for (const auto& r : recipes) {
        SCOPED_TRACE(r.host);
        std::vector<std::string> args = {"--virtual"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        // Each recipe gets its own process, so no load or setting carries over to the next.
        Cli cli(args);
        const auto where = cli.Ready();
        if (!where) {
            // A recipe that doesn't start is reported with the program's own error, and the others
            // still run.
            ADD_FAILURE() << cli.ErrorLine(1s).value_or("no start");
            continue;
        }
        Host host = Host::Terminal(*where);
        // Each command is answered before the next goes out, so the load is accepted before the
        // host asks. A refusal here ends the whole test, not just this recipe.
        for (const std::string& command : r.setup) ASSERT_TRUE(Ok(cli.Command(command))) << command;
        if (!r.request.empty()) {
            EXPECT_EQ(host.Ask(r.request, r.reply.size()), r.reply);
            continue;
        }
        // A stream: the frames sent before the load was set are dropped first.
        host.Receive(100000, 300ms);
        // Reading may begin in the middle of a frame. Three frames' length, 54 bytes for 18-byte
        // frames, still holds two whole ones wherever it starts, hence a search below and not a
        // comparison.
        const std::string frames = host.Receive(3 * r.reply.size(), 2s);
        EXPECT_NE(frames.find(r.reply), std::string::npos) << frames;
    }
}

}  // namespace
