// The "$" rule over the scale's state: the load as the window's text, and
// nothing else of the state shows.
#include "DollarProtocol.h"
#include "VectorTable.h"

#include "uPeso.h"

namespace {

using M = MotionMode;

std::unique_ptr<Protocol> Make() { return std::make_unique<DollarProtocol>(); }

ScaleSettings Default() { return {}; }

// One table serves both runs below, so the protocol alone and the protocol behind a link must give
// the same replies. Each row holds a name, the settings, the scale's state and pairs of request
// and expected reply. A reply has three digits, the separator, three decimals and CR: 12.345 gives
// "012.345\r". An empty reply means silence.
const std::vector<Vector>& Table() {
    static const std::vector<Vector> table = {
        {"a dollar", Default(), {"12.345"}, {{"$", "012.345\r"}}},
        {"a dollar and CR", Default(), {"0"}, {{"$\r", "000.000\r"}}},
        {"anything with a dollar", Default(), {"15"}, {{"P$1", "015.000\r"}, {std::string("\0$\0", 3), "015.000\r"}}},
        {"no dollar, no reply", Default(), {"1"}, {{"W\r", ""}, {"S\r\n", ""}, {"\x1B", ""}, {"\x02", ""}}},
        // Motion, tare, zero and overload are not the window's: only the load shows.
        {"moving", Default(), {"1.234", M::On}, {{"$", "001.234\r"}}},
        {"after a tare", Default(), {"7.25", M::Off, nullptr, "2"}, {{"$", "007.250\r"}}},
        {"after a zero", Default(), {"0.2", M::Off, "0.1"}, {{"$", "000.200\r"}}},
        {"overload", Default(), {"30"}, {{"$", "030.000\r"}}},
        {"half a gram rounds up", Default(), {"1.0005"}, {{"$", "001.001\r"}}},
    };
    return table;
}

TEST(Dollar, VectorsThroughTheProtocol) { RunThroughProtocol(Table(), Make); }

// Adds nothing to the base; it only gives these tests a suite name of their own.
class DollarLink : public ProtocolLink {};
TEST_F(DollarLink, VectorsThroughTheLink) { Run(Table(), Make); }

TEST(Dollar, IsTheWindowsRuleForEveryLoadAndSeparator) {
    Scale scale;
    const auto now = Scale::Clock::now();
    for (const char separator : {'.', ','}) {
        DollarProtocol dollar(separator);
        SeparadorDecimal = separator;
        for (int grams : {0, 1, 999, 1000, 7250, 12345, 15000, 123456}) {
            scale.SetLoad(grams * NanogramsPer(Unit::g), now);
            for (const char* request : {"$", "W", "$$", ""})
                EXPECT_EQ(dollar.Reply(request, scale, now), Responder(request, grams)) << grams << request;
        }
    }
    SeparadorDecimal = '.';
    // No sign in the text: a load below nothing reads as nothing.
    DollarProtocol dollar;
    scale.SetLoad(-5 * NanogramsPer(Unit::g), now);
    EXPECT_EQ(dollar.Reply("$", scale, now), "000.000\r");
    EXPECT_EQ(dollar.Due(scale, now), "");
}

TEST(Dollar, AnswersWithItsOwnSeparatorWhateverTheWindowsIs) {
    Scale scale;
    const auto now = Scale::Clock::now();
    scale.SetLoad(7250 * NanogramsPer(Unit::g), now);
    DollarProtocol dollar;
    SeparadorDecimal = ',';
    EXPECT_EQ(dollar.Reply("$", scale, now), "007.250\r");
    dollar.UseSeparator(',');
    SeparadorDecimal = '.';
    EXPECT_EQ(dollar.Reply("$", scale, now), "007,250\r");
    EXPECT_EQ(DollarProtocol::LoadText(scale.Load(), ','), "007,250");
}

}  // namespace
