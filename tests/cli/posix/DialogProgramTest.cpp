// simbalanza-cli as a Dialog counter scale: the published vectors on a
// virtual pair at each variant's own line, and a till driven as the
// reference's host drivers drive it, against a person at the counter.
#include "CliProcess.h"
#include "ControlOf.h"
#include "DialogChecksum.h"
#include "DialogVectors.h"
#include "Host.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace dialogvectors;
using Clock = std::chrono::steady_clock;

class DialogProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
};

// The counter scale of the vectors: 15 kg by 5 g.
std::vector<std::string> CounterArgs(std::vector<std::string> transport, const DialogSettings& s) {
    std::vector<std::string> args = std::move(transport);
    args.insert(args.end(), {"--protocol", "dialog", "--division", "0.005"});
    const auto set = [&args](const std::string& assignment) { args.insert(args.end(), {"--set", assignment}); };
    set(s.variant == DialogSettings::Variant::Dialog02   ? "dialog-variant=02"
        : s.variant == DialogSettings::Variant::Dialog04 ? "dialog-variant=04"
                                                         : "dialog-variant=06");
    if (!s.checkOnPowerUp) set("dialog06-on-power-up=off");
    if (s.fixedZ) {
        char z[8];
        std::snprintf(z, sizeof z, "0x%02X", *s.fixedZ);
        set(std::string("dialog06-z=") + z);
    }
    if (s.polynomial) set("dialog06-polynomial=0x" + [&] {
        char p[8];
        std::snprintf(p, sizeof p, "%X", *s.polynomial);
        return std::string(p);
    }());
    return args;
}

struct VariantLine {
    DialogSettings::Variant variant;
    speed_t speed;
    const char* line;
};
const VariantLine Lines[] = {
    {DialogSettings::Variant::Dialog02, B2400, "line=2400,7O1"},
    {DialogSettings::Variant::Dialog04, B4800, "line=4800,7O1"},
    {DialogSettings::Variant::Dialog06, B9600, "line=9600,7O1"},
};

speed_t SpeedOf(DialogSettings::Variant variant) {
    for (const VariantLine& l : Lines)
        if (l.variant == variant) return l.speed;
    return B9600;
}

void PlayThroughTheProgram(const Vector& v) {
    SCOPED_TRACE(v.name);
    Cli cli(CounterArgs({"--virtual"}, v.settings));
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    Host host = Host::Terminal(*where);
    host.SevenOdd(SpeedOf(v.settings.variant));
    ASSERT_EQ(cli.Command("motion off").rfind("ok ", 0), 0u);
    for (const Step& step : v.steps) {
        for (const std::string& command : step.commands)
            ASSERT_EQ(cli.Command(command).rfind("ok ", 0), 0u) << command;
        if (step.reply.empty()) {
            ASSERT_TRUE(host.Send(step.request));
        } else {
            EXPECT_EQ(host.Ask(step.request, step.reply.size()), step.reply);
        }
        // One answer, whole, and nothing after it (an EOT gets none).
        EXPECT_EQ(host.Receive(1, 60ms), "");
    }
}

TEST_F(DialogProgram, EveryVectorOnAVirtualPairAtTheVariantsOwnLine) {
    for (const VariantLine& l : Lines) {
        DialogSettings s = Variant(l.variant);
        {
            Cli cli(CounterArgs({"--virtual"}, s));
            ASSERT_TRUE(cli.Ready());
            const std::string status = cli.Command("status");
            EXPECT_NE(status.find(l.line), std::string::npos) << status;
        }
        for (const Vector& v : RecordDialog(l.variant)) PlayThroughTheProgram(v);
    }
    for (const Vector& v : ChecksumHandshake()) PlayThroughTheProgram(v);
}

// A till as the host drivers drive one: each request in one write, the
// answer read whole, an EOT after it; NAK explained by record 08; Dialog
// 06's checksums sent when asked, from the polynomial it was given.
class Till {
public:
    Till(const Host& host, std::uint32_t polynomial) : FHost(host), FPolynomial(polynomial) {}

    std::string Ask(const std::string& request) const {
        if (!FHost.Send(request)) return {};
        std::string answer = FHost.Receive(1, 2s);
        if (answer == "\x02")
            while (answer.back() != '\x03') {
                const std::string more = FHost.Receive(1, 500ms);
                if (more.empty()) break;
                answer += more;
            }
        FHost.Send("\x04");
        return answer;
    }
    std::string Status() const {
        const std::string record = Ask(Status08);
        return record.size() == 7 ? record.substr(4, 2) : "no record 09: " + record;
    }

    // Sends the article; true once the scale took it, checksums and all.
    bool SetArticle(const std::string& record) {
        std::string answer = Ask(record);
        if (answer.rfind("\x02" "11\x1B" "2", 0) == 0 && answer.size() == 8) {
            const auto z = static_cast<std::uint8_t>(std::stoi(answer.substr(5, 2), nullptr, 16));
            const std::uint16_t cs = 0x5A17;
            const ChecksumPair pair = Scrambled({cs, CheckWord(cs, FPolynomial, CheckWordForm::Crc)}, z);
            if (Ask("\x04\x02" "10\x1B" + PairText(pair) + "\x03") != AckByte) return false;
            if (Ask(Enq) != Valid) return false;
            ++FHandshakes;
            answer = Ask(record);
        }
        return answer == AckByte;
    }

    // Asks for the result every 350 ms while the scale settles: the
    // record 02, or the status that refused it.
    std::string Weigh(std::chrono::milliseconds limit = 8s) const {
        for (const auto end = Clock::now() + limit;;) {
            const std::string answer = Ask(Enq);
            if (answer.size() == 26) return answer;
            const std::string status = answer == NakByte ? Status() : "no answer";
            if (status != "20" || Clock::now() > end) return status;
            std::this_thread::sleep_for(350ms);
        }
    }
    int Handshakes() const { return FHandshakes; }

private:
    const Host& FHost;
    std::uint32_t FPolynomial;
    int FHandshakes = 0;
};

std::string PriceRecord(const std::string& price) { return "\x04\x02" "01\x1B" + price + "\x1B\x03"; }

TEST_F(DialogProgram, ATillWeighsAnItemAndIsRefusedASecondResultUntilTheLoadMoves) {
    for (const char* transport : {"--virtual", "--tcp"}) {
        SCOPED_TRACE(transport);
        std::vector<std::string> where = {transport};
        if (std::string(transport) == "--tcp") where.push_back("0");
        // The test polynomial, a random Z: the till works its answer out.
        std::vector<std::string> args = CounterArgs(where, DialogSettings{});
        args.insert(args.end(), {"--set", "dialog06-polynomial=0x18005"});
        Cli scale(args);
        const auto at = scale.Ready();
        ASSERT_TRUE(at);
        Host host = std::string(transport) == "--tcp" ? Host::Tcp(*at) : Host::Terminal(*at);
        Till till(host, 0x18005);

        ASSERT_TRUE(till.SetArticle(Price1299));
        EXPECT_EQ(till.Handshakes(), 1) << "asked at power-up";
        EXPECT_EQ(till.Weigh(), "30") << "nothing on the platter";
        // A person puts the item on: it settles, and the till gets its price.
        ASSERT_EQ(scale.Command("load 1.235").rfind("ok ", 0), 0u);
        EXPECT_EQ(till.Weigh(), Vector2Result);
        const std::string refused = scale.Command("status");
        EXPECT_NE(refused.find(" article_price=12.99 article_tare=0.000 article_to_pay=16.04 article_status=00 "),
                  std::string::npos)
            << refused;
        EXPECT_EQ(till.Weigh(), "21") << "one result per weighing";
        EXPECT_EQ(till.Weigh(), "21");
        const std::string status = scale.Command("status");
        EXPECT_NE(status.find(" article_status=21 article_meaning=\"no motion since the last result\" "),
                  std::string::npos)
            << status;
        // Lifted off and another put on: a new weighing.
        ASSERT_EQ(scale.Command("load 0").rfind("ok ", 0), 0u);
        ASSERT_EQ(scale.Command("load 0.500").rfind("ok ", 0), 0u);
        EXPECT_EQ(till.Weigh(), Result("00500", "001299", "000650"));
        EXPECT_EQ(till.Weigh(), "21");
    }
}

TEST_F(DialogProgram, ATillReadsThePriceComputedRightForATableOfWeightsAndPrices) {
    const struct {
        const char* kg;
        const char* price;
        std::string reply;  // the record 02's weight and price to pay, or the status
    } cases[] = {
        {"1.235", "001299", "01235 001604"},  // 1604.265
        {"0.500", "000099", "00500 000050"},  // 49.5: a tie rounds up
        {"1.500", "000099", "01500 000149"},  // 148.5: a tie rounds up
        {"0.100", "001299", "00100 000130"},  // at Min: 129.9
        {"7.775", "012345", "07775 095982"},  // 95982.375
        {"1.000", "999999", "01000 999999"},  // the largest price to pay
        {"15.000", "066666", "15000 999990"},
        {"1.020", "999999", "33"},            // 1019998.98: past six digits
        {"0.105", "000001", "00105 000000"},  // 0.105 rounds to nothing
        {"2.000", "01299", "02000 002598"},   // five digits in, six out
    };
    Cli scale(CounterArgs({"--virtual"}, Variant(DialogSettings::Variant::Dialog04)));
    const auto at = scale.Ready();
    ASSERT_TRUE(at);
    Host host = Host::Terminal(*at);
    host.SevenOdd(B4800);
    Till till(host, 0);
    ASSERT_EQ(scale.Command("motion off").rfind("ok ", 0), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kg) + " kg at " + c.price);
        ASSERT_EQ(scale.Command(std::string("load ") + c.kg).rfind("ok ", 0), 0u);
        ASSERT_TRUE(till.SetArticle(PriceRecord(c.price)));
        const std::string got = till.Weigh();
        if (got.size() == 26) {
            EXPECT_EQ(got.substr(6, 5) + " " + got.substr(19, 6), c.reply);
            EXPECT_EQ(got.substr(12, 6), std::string(6 - std::string(c.price).size(), '0') + c.price)
                << "the unit price echoed in six digits";
        } else {
            EXPECT_EQ(got, c.reply);
        }
    }
}

TEST_F(DialogProgram, FaultsAndAScenarioAtTheCounterApplyAsToEveryProtocol) {
    const Scratch scratch;
    const std::string file = scratch.Path("counter.txt");
    // A person weighs two items: the first goes on, comes off, the second goes on.
    std::ofstream(file) << "0 motion auto\n0.2 load 1.235\n3 load 0\n3.5 load 2.000\n";
    Cli scale(CounterArgs({"--virtual", "--scenario", file}, Variant(DialogSettings::Variant::Dialog02)));
    const auto at = scale.Ready();
    ASSERT_TRUE(at);
    Host host = Host::Terminal(*at);
    host.SevenOdd(B2400);
    Till till(host, 0);
    ASSERT_TRUE(till.SetArticle(PriceRecord("000249")));
    // Until the first item has settled the till hears 30 or 20.
    std::string first;
    for (const auto end = Clock::now() + 5s; Clock::now() < end && first.size() != 26;) {
        first = till.Weigh(5s);
        if (first.size() != 26) std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(first, Result("01235", "000249", "000308"));
    std::string second;
    for (const auto end = Clock::now() + 8s; Clock::now() < end && second.size() != 26;) {
        second = till.Weigh(8s);
        if (second.size() != 26) std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(second, Result("02000", "000249", "000498"));

    // A lost ACK: the till sends its record again and the scale takes it again.
    EXPECT_EQ(scale.Command("drop next 1").rfind("ok ", 0), 0u);
    EXPECT_EQ(till.Ask(PriceRecord("001299")), "");
    EXPECT_EQ(till.Ask(PriceRecord("001299")), AckByte);
    // Power off and on: the zero is not captured yet, so no result (01).
    EXPECT_EQ(scale.Command("power off").rfind("ok ", 0), 0u);
    EXPECT_EQ(scale.Command("power on").rfind("ok ", 0), 0u);
    EXPECT_EQ(till.Weigh(), "01");
}

// A Dialog 06 driver of another kind: 7E1, two EOTs before every request,
// a probe with record 20, then record 03 and the one fixed pair it always
// sends (CS 0x4711, KW 0xF336), which a scale that checks the form passes.
TEST_F(DialogProgram, ADriverWithTwoEotsAFixedPairAndARecord20Probe) {
    std::vector<std::string> args = CounterArgs({"--virtual"}, DialogSettings{});
    args.insert(args.end(), {"--line", "9600,7E1"});
    Cli scale(args);
    const auto at = scale.Ready();
    ASSERT_TRUE(at);
    EXPECT_NE(scale.Command("motion off").find(" line=9600,7E1 "), std::string::npos);
    Host host = Host::Terminal(*at);
    host.SevenOdd(B9600, false);
    const Till till(host, 0);
    const std::string record03 = "\x04\x04\x02" "03\x1B" "001299\x1B" "0120\x03";
    EXPECT_EQ(till.Ask("\x04\x04\x02" "20\x1B" "0\x03"), AckByte) << "the probe";
    ASSERT_EQ(scale.Command("load 1.355").rfind("ok ", 0), 0u);
    const std::string asked = till.Ask(record03);
    ASSERT_EQ(asked.substr(0, 5), "\x02" "11\x1B" "2");
    const auto z = static_cast<std::uint8_t>(std::stoi(asked.substr(5, 2), nullptr, 16));
    EXPECT_EQ(till.Ask("\x04\x04\x02" "10\x1B" + PairText(Scrambled({0x4711, 0xF336}, z)) + "\x03"), AckByte);
    EXPECT_EQ(till.Ask("\x04\x04\x05"), Valid);
    EXPECT_EQ(till.Ask(record03), AckByte);
    EXPECT_EQ(till.Ask("\x04\x04\x05"), Vector2Result) << "the net of 1.355 kg less 0.120";
}

// What the till sent, in GET /state and the JSON log; the polynomial in
// neither, nor anywhere the program writes.
TEST_F(DialogProgram, TheStateShowsTheArticleAndNeverThePolynomial) {
    Cli scale({"--virtual", "--protocol", "dialog", "--division", "0.005", "--control", "0", "--log-format", "json",
               "--set", "dialog06-polynomial=0x18005", "--set", "dialog06-z=0x47"});
    const auto ready = scale.Ready();
    ASSERT_TRUE(ready);
    const auto control = ControlOf::FromReady(*ready);
    ASSERT_TRUE(control) << *ready;
    Host host = Host::Terminal(control->Where());
    Till till(host, 0x18005);
    ASSERT_EQ(scale.Command("motion off").rfind("ok ", 0), 0u);
    ASSERT_EQ(scale.Command("load 1.355").rfind("ok ", 0), 0u);
    ASSERT_TRUE(till.SetArticle("\x04\x02" "05\x1B" "001299\x1B" "0120\x1B" "APPLES\x03"));
    EXPECT_EQ(till.Weigh(), Vector2Result);
    EXPECT_EQ(till.Weigh(), "21");

    const ControlOf::Answer state = control->Ask("GET /state");
    ASSERT_EQ(state.status, 200u);
    const nlohmann::json& article = state.body["article"];
    EXPECT_EQ(article["unit_price"], 1299);
    EXPECT_EQ(article["unit_price_text"], "12.99");
    EXPECT_EQ(article["tare"], "0.120");
    EXPECT_EQ(article["text"], "APPLES");
    EXPECT_EQ(article["to_pay"], 1604);
    EXPECT_EQ(article["to_pay_text"], "16.04");
    EXPECT_EQ(article["status"], "21");
    EXPECT_EQ(article["status_meaning"], "no motion since the last result");
    EXPECT_NE(article["refusal"].get<std::string>().find("lift the item"), std::string::npos);
    EXPECT_EQ(article["software_check"], (nlohmann::json{{"state", "accepted"},
                                                         {"polynomial_set", true},
                                                         {"checksums", nlohmann::json::array({"5A17"})}}));

    // The log names every record; nothing anywhere holds the polynomial.
    std::string log;
    for (std::optional<std::string> line; (line = scale.ErrorLine(300ms));) log += *line + "\n";
    EXPECT_NE(log.find(R"("record":"05 unit price, tare and text")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("record":"ENQ result request")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("record":"02 result")"), std::string::npos) << log;
    const std::string everything = state.body.dump() + log + scale.Command("status");
    for (const char* secret : {"18005", "98309", "8005"})
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
}

}  // namespace
