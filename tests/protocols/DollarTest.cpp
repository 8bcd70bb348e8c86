// The "$" rule over the scale's state: the load as the window's text, and
// nothing else of the state shows.
#include "DollarProtocol.h"
#include "ProtocolNames.h"
#include "VectorTable.h"

#include "uPeso.h"

namespace {

using M = MotionMode;

std::unique_ptr<Protocol> Make() { return std::make_unique<DollarProtocol>(); }

ScaleSettings Default() { return {}; }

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

TEST(Protocols, EveryNameMakesItsProtocolWithItsLine) {
    struct Caso {
        const char* name;
        Protocol::Framing framing;
        LineSettings line;
    };
    using P = LineSettings::Parity;
    const Caso casos[] = {
        {"dollar", Protocol::Framing::WholeReads, {9600, 8, P::None, 1}},
        {"sics", Protocol::Framing::Lines, {9600, 8, P::None, 1}},
        {"nci", Protocol::Framing::WholeReads, {9600, 7, P::Even, 1}},
        {"ecr", Protocol::Framing::WholeReads, {9600, 7, P::Even, 1}},
        {"ecr8217", Protocol::Framing::WholeReads, {9600, 7, P::Even, 1}},
        {"sma", Protocol::Framing::WholeReads, {9600, 8, P::None, 1}},
        {"toledo", Protocol::Framing::WholeReads, {9600, 7, P::Even, 1}},
    };
    ASSERT_EQ(ProtocolNames().size(), std::size(casos));
    EXPECT_EQ(ProtocolNames().front(), "dollar");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(std::find(ProtocolNames().begin(), ProtocolNames().end(), c.name), ProtocolNames().end());
        const auto protocol = MakeProtocol(c.name);
        ASSERT_TRUE(protocol);
        EXPECT_EQ(protocol->InputFraming(), c.framing);
        EXPECT_TRUE(protocol->DefaultLine() == c.line);
    }
    for (const char* unknown : {"", "Dollar", "sics ", "8217", "mt-sics"}) EXPECT_FALSE(MakeProtocol(unknown)) << unknown;
}

}  // namespace
