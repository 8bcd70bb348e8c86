// The NCI family: the standard dialect, the S-prefixed ECR dialect and the
// 8217 dialect, each with the reference vectors and the states they leave out.
#include "Ecr8217Protocol.h"
#include "NciProtocol.h"
#include "StatusByte.h"
#include "VectorTable.h"

namespace {

using M = MotionMode;

// 30 lb by 0.01 lb: zero range ±0.57 lb, underload below -0.20 lb.
ScaleSettings Pounds() { return SettingsIn(Unit::lb, "30", {1, 2}); }

// The runners take these functions instead of a finished protocol, so a protocol's state, such as
// the 8217 echo mode, need not outlive one construction.
std::unique_ptr<Protocol> Standard() { return std::make_unique<NciProtocol>(NciProtocol::Dialect::Standard); }
std::unique_ptr<Protocol> Ecr() { return std::make_unique<NciProtocol>(NciProtocol::Dialect::Ecr); }
std::unique_ptr<Protocol> Toledo8217() { return std::make_unique<Ecr8217Protocol>(); }

const std::vector<Vector>& StandardTable() {
    static const std::vector<Vector> table = {
        {"1 stable 1.25 lb", Pounds(), {"1.25"}, {{"W\r", "\n001.25lb\r\n00\r\x03"}}},
        {"2 moving 1.30 lb", Pounds(), {"1.30", M::On}, {{"W\r", "\n001.30lb\r\n10\r\x03"}}},
        {"3 empty, stable", Pounds(), {}, {{"S\r", "\n20\r\x03"}}},
        {"4 zero allowed", Pounds(), {"0.3"}, {{"Z\r", "\n20\r\x03"}, {"W\r", "\n000.00lb\r\n20\r\x03"}}},
        {"5 over capacity", Pounds(), {"31"}, {{"W\r", "\n^^^^^^lb\r\n02\r\x03"}}},
        {"6 under capacity", Pounds(), {"0", M::Off, "0.5"}, {{"W\r", "\n______lb\r\n01\r\x03"}}},
        {"7 net 0.50 lb, third status byte", Pounds(), {"1.5", M::Off, nullptr, "1"}, {{"W\r", "\n000.50lb\r\n0p4\r\x03"}}},
        {"8 unknown", Pounds(), {}, {{"X\r", "\n?\r\x03"}}},
        {"moving at zero", Pounds(), {"0", M::On}, {{"S\r", "\n30\r\x03"}}},
        {"negative within range", Pounds(), {"0", M::Off, "0.15"}, {{"W\r", "\n-00.15lb\r\n00\r\x03"}}},
        {"zero refused while moving", Pounds(), {"0.3", M::On}, {{"Z\r", "\n10\r\x03"}, {"W\r", "\n000.30lb\r\n10\r\x03"}}},
        {"zero refused outside the range", Pounds(), {"0.6"}, {{"Z\r", "\n00\r\x03"}}},
        {"high resolution", Pounds(), {"1.25"}, {{"H\r", "\n001.250lb\r\n00\r\x03"}}},
        // 0.01 lb is 0.16 oz: the next coarser step is 0.2 oz.
        // Grain, a lab unit, is not on a trade scale's unit key: from oz it goes to kg.
        {"unit key", Pounds(), {"1"},
         {{"U\r", "\noz\r\n00\r\x03"}, {"W\r", "\n0016.0oz\r\n00\r\x03"}, {"U\r", "\nkg\r\n00\r\x03"}}},
        {"zero not yet captured", Pounds(), {"1", M::Off, nullptr, nullptr, true}, {{"W\r", "\n------lb\r\n0p8\r\x03"}}},
        {"bare W, W CR LF, two at once", Pounds(), {"2"},
         {{"W", "\n002.00lb\r\n00\r\x03"}, {"W\r\n", "\n002.00lb\r\n00\r\x03"},
          {"S\rS\r", "\n00\r\x03\n00\r\x03"}}},
        {"no lower case, one letter", Pounds(), {}, {{"t\r", "\n?\r\x03"}, {"w\r", "\n?\r\x03"}, {"WW\r", "\n?\r\x03"}}},
        {"tare, answered with the status", Pounds(), {"1.5"},
         {{"T\r", "\n0p4\r\x03"}, {"W\r", "\n000.00lb\r\n0p4\r\x03"}}},
        {"tare refused while moving", Pounds(), {"1.5", M::On}, {{"T\r", "\n10\r\x03"}, {"W\r", "\n001.50lb\r\n10\r\x03"}}},
    };
    return table;
}

const std::vector<Vector>& EcrTable() {
    static const std::vector<Vector> table = {
        {"8 unknown", Pounds(), {}, {{"X\r", "\n?\r\x03"}}},
        {"9 stable 1.25 lb", Pounds(), {"1.25"}, {{"W\r", "\n001.25LB\r\nS00\r\x03"}}},
        {"10 moving", Pounds(), {"1.25", M::On}, {{"W\r", "\nS10\r\x03"}}},
        {"11 over", Pounds(), {"31"}, {{"W\r", "\nS02\r\x03"}}},
        {"stable at zero", Pounds(), {}, {{"W\r", "\n000.00LB\r\nS20\r\x03"}}},
        {"under capacity", Pounds(), {"0", M::Off, "0.5"}, {{"W\r", "\nS01\r\x03"}}},
        {"negative within range", Pounds(), {"0", M::Off, "0.15"}, {{"W\r", "\nS00\r\x03"}}},
        {"net after tare, two status bytes", Pounds(), {"1.5", M::Off, nullptr, "1"}, {{"W\r", "\n000.50LB\r\nS00\r\x03"}}},
        {"zero", Pounds(), {"0.3"}, {{"Z\r", "\nS20\r\x03"}}},
        {"zero refused while moving", Pounds(), {"0.3", M::On}, {{"Z\r", "\nS10\r\x03"}}},
        {"tare", Pounds(), {"1.5"}, {{"T\r", "\nS00\r\x03"}, {"W\r", "\n000.00LB\r\nS00\r\x03"}}},
        {"status, high resolution, unit", Pounds(), {"1.25"},
         {{"S\r", "\nS00\r\x03"}, {"H\r", "\n001.250LB\r\nS00\r\x03"}, {"U\r", "\nOZ\r\nS00\r\x03"}}},
    };
    return table;
}

const std::vector<Vector>& Table8217() {
    static const std::vector<Vector> table = {
        {"12 stable gross 1.25", Pounds(), {"1.25"}, {{"W", "\x02" "001.25\r"}}},
        {"13 stable net 0.50", Pounds(), {"1.5", M::Off, nullptr, "1"}, {{"W", "\x02" "000.50N\r"}}},
        {"14 moving gross", Pounds(), {"1.30", M::On}, {{"W", "\x02?A\r"}}},
        {"15 negative", Pounds(), {"0", M::Off, "0.10"}, {{"W", "\x02?D\r"}}},
        {"16 echo probe", Pounds(), {}, {{"Ehello", "\x02" "E\rhello"}, {"F", "\x02" "F\r"}, {"W", "\x02" "000.00\r"}}},
        {"17 zero, at centre", Pounds(), {"0.2"}, {{"Z", "\x02?P\r"}}},
        {"moving net", Pounds(), {"1.5", M::On, nullptr, "1"}, {{"W", "\x02?a\r"}}},
        {"over capacity", Pounds(), {"31"}, {{"W", "\x02?B\r"}, {"H", "\x02?B\r"}}},
        {"under capacity", Pounds(), {"0", M::Off, "0.5"}, {{"W", "\x02?D\r"}}},
        {"zero outside the capture range", Pounds(), {"2"}, {{"Z", "\x02?H\r"}, {"W", "\x02" "002.00\r"}}},
        {"high resolution", Pounds(), {"1.25"}, {{"H", "\x02" "001.250\r"}}},
        {"grams", SettingsIn(Unit::g, "15000", {1, 0}), {"12345"}, {{"W", "\x02" "012345\r"}}},
        {"tare and clear", Pounds(), {"1.5"},
         {{"T\r", "\x02?`\r"}, {"W", "\x02" "000.00N\r"}, {"C", "\x02?@\r"}, {"W", "\x02" "001.50\r"}}},
        {"no tare of an empty scale", Pounds(), {"0.002"}, {{"T\r", "\x02?P\r"}, {"W", "\x02" "000.00\r"}}},
        {"no tare while moving", Pounds(), {"1.5", M::On}, {{"T\r", "\x02?A\r"}, {"T\r", "\x02?A\r"}}},
        {"20 keyed tare, pounds", Pounds(), {"1.5"}, {{"T00125\r", "\x02?`\r"}, {"W", "\x02" "000.25N\r"}}},
        {"keyed tare, kilograms", SettingsIn(Unit::kg, "15", {1, 3}), {"2"},
         {{"T01250\r", "\x02?`\r"}, {"W", "\x02" "00.750N\r"}}},
        {"keyed tare beyond capacity, or not five digits", Pounds(), {"1.5"},
         {{"T99999\r", "\x02?@\r"}, {"T0012\r", "\x02?@\r"}, {"W", "\x02" "001.50\r"}}},
        {"a T ended by the next command", Pounds(), {"1.5"}, {{"TW", "\x02?`\r\x02" "000.00N\r"}}},
        {"zero only in gross mode", Pounds(), {"0.3", M::Off, nullptr, "0.3"},
         {{"Z", "\x02?`\r"}, {"W", "\x02" "000.00N\r"}}},
        {"no clear while moving", Pounds(), {"1.5", M::On, nullptr, "1"}, {{"C", "\x02?a\r"}, {"C", "\x02?a\r"}}},
        {"18, 19 confidence test", Pounds(), {},
         {{"B", std::string("\x02?\x00\r", 4)}, {"A", "\x02\r"}, {"B", "\x02?@\r"}, {"B", std::string("\x02?\x00\r", 4)}}},
        {"the manual's five-character pounds", Pounds(), {"1.25"},
         {{"W", "\x02" "01.25\r"}, {"H", "\x02" "01.250\r"}},
         [] {
             Ecr8217Settings s;
             s.weightWidth = 5;
             return std::make_unique<Ecr8217Protocol>(s);
         }},
        {"21 tare not enabled", Pounds(), {"1.5"},
         {{"T\r", ""}, {"T00125\r", ""}, {"W", "\x02" "001.50\r"}},
         [] {
             Ecr8217Settings s;
             s.tareEnabled = false;
             return std::make_unique<Ecr8217Protocol>(s);
         }},
        {"several at once, line endings ignored", Pounds(), {"1"}, {{"W\r\nWX", "\x02" "001.00\r\x02" "001.00\r\x02?@\r"}}},
        {"echo keeps every byte", Pounds(), {},
         {{"E", "\x02" "E\r"}, {std::string("W\r\n\x00\xff", 5), std::string("W\r\n\x00\xff", 5)}, {"ZF", "Z\x02" "F\r"}}},
    };
    return table;
}

TEST(Nci, StandardThroughTheProtocol) { RunThroughProtocol(StandardTable(), Standard); }
TEST(Nci, EcrThroughTheProtocol) { RunThroughProtocol(EcrTable(), Ecr); }
TEST(Nci, Dialect8217ThroughTheProtocol) { RunThroughProtocol(Table8217(), Toledo8217); }

// A suite of its own is needed because GoogleTest does not let TEST and TEST_F share a suite name,
// and Nci already holds plain tests.
class NciLink : public ProtocolLink {};
TEST_F(NciLink, StandardThroughTheLink) { Run(StandardTable(), Standard); }
TEST_F(NciLink, EcrThroughTheLink) { Run(EcrTable(), Ecr); }
TEST_F(NciLink, Dialect8217ThroughTheLink) { Run(Table8217(), Toledo8217); }

TEST(Nci, A8217TareWithNothingAfterItIsTakenAfterAPause) {
    using namespace std::chrono_literals;
    const auto t0 = Scale::Clock::now();
    Scale scale(Pounds());
    scale.SetLoad(*ParseMass("1.5", Unit::lb), t0 - 1h);
    Ecr8217Protocol ecr;
    EXPECT_EQ(ecr.Reply("T", scale, t0), "");
    EXPECT_EQ(ecr.NextDue(scale, t0), t0 + Ecr8217Protocol::BareTarePause);
    EXPECT_EQ(ecr.Due(scale, t0 + Ecr8217Protocol::BareTarePause - 1ms), "");
    EXPECT_EQ(ecr.Due(scale, t0 + Ecr8217Protocol::BareTarePause), "\x02?`\r");
    EXPECT_TRUE(scale.TareActive());
    EXPECT_FALSE(ecr.NextDue(scale, t0 + 1s));
    // Its CR, split into the next read, is no second command; nor are digits
    // split from their T.
    EXPECT_EQ(ecr.Reply("\r", scale, t0 + 1s), "");
    scale.ClearTare();
    EXPECT_EQ(ecr.Reply("T00", scale, t0 + 2s), "");
    EXPECT_FALSE(ecr.NextDue(scale, t0 + 2s));
    EXPECT_EQ(ecr.Reply("050\r", scale, t0 + 3s), "\x02?`\r");
    EXPECT_EQ(scale.TareReading().Text(), "0.50");
}

TEST(Nci, StatusBytesCarryEvenParityOnlyOnEightDataBits) {
    const LineSettings eight{9600, 8, LineSettings::Parity::None, 1};
    const LineSettings seven{9600, 7, LineSettings::Parity::Even, 1};
    struct Caso {
        unsigned bits;
        char eightBits;
    };
    // '0' 0x30 has two ones; '1' 0x31 three; 'p' 0x70 three; 'A' 0x41 two.
    const Caso casos[] = {{0x30, '\x30'}, {0x31, '\xB1'}, {0x70, '\xF0'}, {0x41, '\x41'}, {0xFF, '\xFF'}};
    // On eight data bits the top bit is set when the lower seven hold an odd number of ones: 0x31
    // has three and becomes 0xB1, while 0x41 has two and stays. 0xFF has seven ones below the top
    // bit, so the bit is set again and the value is unchanged. On seven data bits the top bit is
    // simply cleared, giving 0x7F.
    for (const Caso& c : casos) {
        EXPECT_EQ(WithParity(c.bits, eight), c.eightBits) << c.bits;
        EXPECT_EQ(WithParity(c.bits, seven), static_cast<char>(c.bits & 0x7F)) << c.bits;
    }
    // Through a protocol told of an 8-bit line: "10" moving becomes 0xB1 0x30.
    Scale scale;
    scale.SetLoad(*ParseMass("1", Unit::kg), Scale::Clock::now());
    scale.SetMotion(MotionMode::On);
    NciProtocol nci(NciProtocol::Dialect::Standard);
    nci.UseLine(eight);
    // Only the status characters carry parity. CR is 0x0D with three ones and would turn into 0x8D
    // if the framing were treated the same way, yet it must arrive unchanged.
    EXPECT_EQ(nci.Reply("S", scale, Scale::Clock::now()), "\n\xB1\x30\r\x03");
}

TEST(Nci, FaultsShowInTheirStatusBits) {
    struct Caso {
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*fault)(ErrorFlags&);
        const char* status;
        const char* diagnosis;
    };
    const Caso casos[] = {
        {[](ErrorFlags& e) { e.ram = true; }, "\n40\r\x03", "RAM"},
        {[](ErrorFlags& e) { e.eeprom = true; }, "\n80\r\x03", "EEPROM"},
        {[](ErrorFlags& e) { e.rom = true; }, "\n04\r\x03", "ROM"},
        {[](ErrorFlags& e) { e.calibration = true; }, "\n08\r\x03", "calibration"},
    };
    for (const Caso& c : casos) {
        // A new scale for each fault keeps the flags from adding up in one status.
        Scale scale;
        // One kilogram put on an hour ago is settled and away from zero, so the motion and zero
        // bits stay clear and the fault is the only bit in the reply.
        scale.SetLoad(*ParseMass("1", Unit::kg), Scale::Clock::now() - std::chrono::hours(1));
        c.fault(scale.Errors());
        NciProtocol nci(NciProtocol::Dialect::Standard);
        EXPECT_EQ(Escaped(nci.Reply("S\r", scale, Scale::Clock::now())), Escaped(c.status)) << c.diagnosis;
    }
}

}  // namespace
