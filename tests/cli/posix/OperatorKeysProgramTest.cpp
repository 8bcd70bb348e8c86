// simbalanza-cli's display and keys as an MT-SICS host drives them: the text
// it puts on the display and the key mode it sets show in the state, and an
// operator's key presses, given on standard input or over HTTP, act or are
// told to the host as that mode says.
#include "CliProcess.h"
#include "ControlOf.h"
#include "Host.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

using namespace std::chrono_literals;

class OperatorKeysProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    void SetUp() override {
        const auto ready = cli.Ready();
        ASSERT_TRUE(ready);
        control = ControlOf::FromReady(*ready);
        ASSERT_TRUE(control) << *ready;
        host.emplace(Host::Terminal(control->Where()));
        ASSERT_EQ(cli.Command("motion off").rfind("ok ", 0), 0u);
    }

    // The status line's value of `field`, up to the next space.
    std::string Status(const std::string& field) {
        const std::string line = cli.Command("status");
        const std::size_t at = line.find(" " + field + "=");
        if (at == std::string::npos) return "(no " + field + " in " + line + ")";
        const std::size_t from = at + field.size() + 2;
        return line.substr(from, field == "display" ? std::string::npos : line.find(' ', from) - from);
    }

    bool Silent() const { return host->Receive(1, 200ms).empty(); }

    Cli cli{{"--virtual", "--control", "0", "--protocol", "sics", "--weight", "1"}};
    std::optional<ControlOf> control;
    std::optional<Host> host;
};

TEST_F(OperatorKeysProgram, TheHostsDisplayTextAndKeyModeShowInTheState) {
    EXPECT_EQ(Status("display"), "none");
    EXPECT_EQ(Status("key_mode"), "1");
    ASSERT_EQ(host->Ask("D \"place 4\\\"filter!\"\r\n", 5), "D A\r\n");
    ASSERT_EQ(host->Ask("K 3\r\n", 5), "K A\r\n");
    EXPECT_EQ(Status("display"), "\"place 4\\\"filter!\"");
    EXPECT_EQ(Status("key_mode"), "3");
    const auto state = control->Ask("GET /state").body;
    EXPECT_EQ(state["display"], "place 4\"filter!");
    EXPECT_EQ(state["key_mode"], 3);

    ASSERT_EQ(host->Ask("DW\r\n", 6), "DW A\r\n");
    EXPECT_EQ(control->Ask("GET /state").body["display"], nullptr);
    // A new protocol starts as after power-on.
    ASSERT_EQ(host->Ask("D \"HELLO\"\r\n", 5), "D A\r\n");
    ASSERT_EQ(cli.Command("protocol nci").rfind("ok ", 0), 0u);
    EXPECT_EQ(Status("display"), "none");
    EXPECT_EQ(Status("key_mode"), "1");
}

TEST_F(OperatorKeysProgram, KeyPressesActOrAreToldToTheHostAsTheKModeSays) {
    const struct {
        const char* mode;    // what the host sent before the press
        const char* press;   // on standard input
        const char* answer;  // its answer's start
        std::string toHost;  // unasked, after the press
        const char* tare;    // in the status line afterwards
    } cases[] = {
        {"K 1\r\n", "key tare", "ok ", "", "1.000"},
        {"K 2\r\n", "key tare", "error: the tare key did nothing: the host turned the keys off (K 2)", "", "none"},
        {"K 3\r\n", "key tare", "ok ", "K C 10\r\n", "none"},
        {"K 3\r\n", "key zero held", "ok ", "K R 5\r\nK C 5\r\n", "none"},
        {"K 4\r\n", "key tare", "ok ", "K B 1\r\nK A 1\r\n", "1.000"},
        {"K 4\r\n", "key print", "error: the print key does nothing under sics", "", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + c.press);
        ASSERT_EQ(cli.Command("tare clear").rfind("ok ", 0), 0u);
        ASSERT_EQ(host->Ask(c.mode, 5), "K A\r\n");
        EXPECT_EQ(cli.Command(c.press).rfind(c.answer, 0), 0u);
        if (!c.toHost.empty()) {
            EXPECT_EQ(host->Receive(c.toHost.size(), 2s), c.toHost);
        }
        EXPECT_TRUE(Silent());
        EXPECT_EQ(Status("tare"), c.tare);
    }

    // A press the scale can't carry out now: refused, and the host told under K 4.
    ASSERT_EQ(cli.Command("motion on").rfind("ok ", 0), 0u);
    const auto moving = control->Ask("POST /key", R"({"key": "tare"})");
    EXPECT_EQ(moving.status, 409u);
    EXPECT_EQ(moving.body["error"], "the tare key did nothing: it tares a stable reading within its range (0 to capacity)");
    EXPECT_EQ(host->Receive(14, 2s), "K B 1\r\nK I 1\r\n");
    ASSERT_EQ(cli.Command("motion off").rfind("ok ", 0), 0u);
    const auto pressed = control->Ask("POST /key", R"({"key": "tare", "held": true})");
    EXPECT_EQ(pressed.status, 200u);
    EXPECT_EQ(pressed.body["tare"], "1.000");
    EXPECT_EQ(host->Receive(14, 2s), "K B 1\r\nK A 1\r\n");
    for (const char* wrong : {R"({"key": "shift"})", R"({"key": "tare", "held": 1})", R"({"keys": "tare"})", "{}"})
        EXPECT_EQ(control->Ask("POST /key", wrong).status, 400u) << wrong;
    // @ gives the keys back to the operator, silently.
    const std::string serial = "I4 A \"0123456789\"\r\n";
    ASSERT_EQ(host->Ask("@\r\n", serial.size()), serial);
    EXPECT_EQ(cli.Command("key tare").rfind("ok ", 0), 0u);
    EXPECT_TRUE(Silent());

    // A switched-off scale's keys do nothing, and it tells the host nothing.
    ASSERT_EQ(cli.Command("tare clear").rfind("ok ", 0), 0u);
    ASSERT_EQ(host->Ask("K 3\r\n", 5), "K A\r\n");
    ASSERT_EQ(cli.Command("power off").rfind("ok ", 0), 0u);
    EXPECT_EQ(cli.Command("key tare").rfind("error: the scale is switched off", 0), 0u);
    EXPECT_TRUE(Silent());
    ASSERT_EQ(cli.Command("power on").rfind("ok ", 0), 0u);
    EXPECT_EQ(host->Receive(serial.size(), 2s), serial);
    EXPECT_EQ(Status("tare"), "none");
}

// Without MT-SICS the keys work as on any scale; Toledo's print key asks for a print.
TEST(OperatorKeysOtherProtocols, TheKeysRunTheirFunctionsAndTheToledoPrintKeyMarksTheNextFrame) {
    Cli cli({"--virtual", "--protocol", "toledo", "--capacity", "60", "--division", "0.01", "--weight", "12.34"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    Host host = Host::Terminal(*where);
    ASSERT_EQ(cli.Command("motion off").rfind("ok ", 0), 0u);
    EXPECT_NE(cli.Command("key tare").find(" tare=12.340 "), std::string::npos);
    ASSERT_EQ(cli.Command("tare clear").rfind("ok ", 0), 0u);
    host.Receive(100000, 300ms);
    ASSERT_EQ(cli.Command("key print").rfind("ok ", 0), 0u);
    const std::string frames = host.Receive(18 * 4, 2s);
    EXPECT_NE(frames.find("\x02,0(001234000000\r#"), std::string::npos) << "SWC bit 3 set: " << frames;
    EXPECT_EQ(cli.Command("key home"), "error: the home key does nothing under toledo");
}

}  // namespace
