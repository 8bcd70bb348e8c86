// Toledo continuous output: the reference frames, their checksums worked
// out here byte by byte, the variants, and the input commands.
#include "ToledoProtocol.h"
#include "VectorTable.h"

namespace {

using namespace std::chrono_literals;
using M = MotionMode;

// 60 kg by 0.01 kg.
ScaleSettings Kilograms() { return SettingsIn(Unit::kg, "60", {1, 2}); }

// The default settings send the full 18-byte frame: checksum, tare and zero padding.
std::unique_ptr<Protocol> Make() { return std::make_unique<ToledoProtocol>(); }

// The lambda holds its own copy of the settings, because the factory is stored in a static table
// and called long after the argument is gone.
MakeProtocolFn With(ToledoSettings settings) {
    return [settings] { return std::make_unique<ToledoProtocol>(settings); };
}

// The flags are positional: Variant(true, false, false) is row 11, a checksum but no tare digits
// and no space padding.
ToledoSettings Variant(bool checksum, bool tare, bool spaces) {
    ToledoSettings s;
    s.checksum = checksum;
    s.tare = tare;
    s.spacePadding = spaces;
    return s;
}

// The checksum worked out from the frame's own bytes: the 7-bit sum of all
// before it, negated.
char Checksum(const std::string& body) {
    unsigned sum = 0;
    // Where char is signed, a byte of 0x80 or more would be added as a negative number without the
    // cast.
    for (char c : body) sum += static_cast<unsigned char>(c);
    // Row 2 sums to 0x2DD, whose low seven bits are 0x5D, and 0x80 - 0x5D is 0x23, the '#' that
    // ends it. The outer mask matters when those bits are zero: 0x80 would not fit in seven bits
    // and becomes 0.
    return static_cast<char>((0x80 - (sum & 0x7F)) & 0x7F);
}

std::string WithChecksum(const std::string& body) { return body + Checksum(body); }

// Every frame is what a host that only listens reads: no request.
const std::vector<Vector>& Table() {
    // Weight and tare are six digits each with no decimal point, so 12.34 by 0.01 travels as
    // 001234. The second status byte adds flags to 0x30 for kg: 1 net, 2 negative, 4 over
    // capacity, 8 moving, 0x40 zero not captured. Row 4 is net and negative, 8.59 - 9.84 = -1.25,
    // so it has '3' and the digits 000125 without a sign. A print request adds 8 to the third
    // byte, turning the space into '(' for one frame.
    static const std::vector<Vector> table = {
        {"1 gross 12.34, stable", Kilograms(), {"12.34"}, {{"", "\x02,0 001234000000\r+"}}},
        {"2 gross 12.34, moving", Kilograms(), {"12.34", M::On}, {{"", "\x02,8 001234000000\r#"}}},
        {"3 net 2.50, tare 9.84", Kilograms(), {"12.34", M::Off, nullptr, "9.84"}, {{"", "\x02,1 000250000984\r\x18"}}},
        {"4 net -1.25, tare 9.84", Kilograms(), {"8.59", M::Off, nullptr, "9.84"}, {{"", "\x02,3 000125000984\r\x15"}}},
        {"5 gross 61.00, over", Kilograms(), {"61"}, {{"", "\x02,4 006100000000\r*"}}},
        {"6 power-up, zero not captured", Kilograms(), {"0", M::Off, nullptr, nullptr, true},
         {{"", "\x02,p 000000000000\ru"}}},
        {"7 print requested", Kilograms(), {"12.34"},
         {{"", "\x02,0 001234000000\r+"}, {"P\r\n", "\x02,0(001234000000\r#"}, {"", "\x02,0 001234000000\r+"}}},
        {"8 space padding", Kilograms(), {"12.34"}, {{"", "\x02,0   1234     0\r\x1B"}}, With(Variant(true, true, true))},
        {"9 25.5 lb by 0.5 lb", SettingsIn(Unit::lb, "100", {5, 1}), {"25.5"}, {{"", "\x02;  000255000000\r*"}}},
        {"10 no checksum", Kilograms(), {"12.34"}, {{"", "\x02,0 001234000000\r"}}, With(Variant(false, true, false))},
        {"11 short, checksum", Kilograms(), {"12.34"}, {{"", "\x02,0 001234\rK"}}, With(Variant(true, false, false))},
        {"short, no checksum", Kilograms(), {"12.34"}, {{"", "\x02,0 001234\r"}}, With(Variant(false, false, false))},
    };
    return table;
}

// The input commands; each frame is the one after the command.
const std::vector<Vector>& Commands() {
    // A refused command shows only as a frame that hasn't changed, here still 000500 with the
    // motion flag. PP is not P, so it sets no print flag. The grams frame is split into two
    // literals because a \x escape takes every hex digit that follows, and "\x0220" would be read
    // as one character.
    static const std::vector<Vector> table = {
        {"tare, clear", Kilograms(), {"5"},
         {{"T\r\n", WithChecksum("\x02,1 000000000500\r")}, {"C\r\n", WithChecksum("\x02,0 000500000000\r")}}},
        {"zero", Kilograms(), {"0.5"}, {{"Z\r\n", WithChecksum("\x02,0 000000000000\r")}}},
        {"zero outside the range, tare while moving: refused", Kilograms(), {"5", M::On},
         {{"Z\r\n", WithChecksum("\x02,8 000500000000\r")}, {"T\r", WithChecksum("\x02,8 000500000000\r")}}},
        {"anything else ignored", Kilograms(), {"5"},
         {{"W\r\nX\r\nPP\r\n\x02\r", WithChecksum("\x02,0 000500000000\r")}}},
        {"grams by 2", SettingsIn(Unit::g, "6000", {2, 0}), {"1234"}, {{"", WithChecksum("\x02" "20!001234000000\r")}}},
    };
    return table;
}

TEST(Toledo, ReferenceChecksumsHoldByteByByte) {
    for (const Vector& v : Table()) {
        SCOPED_TRACE(v.name);
        const std::string& frame = v.steps.back().reply;
        // The variants without a checksum end at the CR and have nothing to add up.
        const bool checked = frame.back() != '\r';
        if (!checked) continue;
        unsigned sum = 0;
        for (char c : frame) sum += static_cast<unsigned char>(c);
        // A frame summed together with its checksum comes to zero in seven bits: 0x2D5 + 0x2B =
        // 0x300.
        EXPECT_EQ(sum & 0x7F, 0u);
        // This also holds the local Checksum to the frames written out by hand, since Commands()
        // builds its expected frames with it.
        EXPECT_EQ(frame.back(), Checksum(frame.substr(0, frame.size() - 1)));
    }
    // The worked example: 0x2D5, 7 bits 0x55, checksum 0x2B.
    EXPECT_EQ(Checksum("\x02,0 001234000000\r"), '\x2B');
}

TEST(Toledo, VectorsThroughTheProtocol) { RunThroughProtocol(Table(), Make); }
TEST(Toledo, CommandsThroughTheProtocol) { RunThroughProtocol(Commands(), Make); }

class ToledoLink : public ProtocolLink {};
TEST_F(ToledoLink, AHostThatOnlyListensReadsTheVectors) { Run(Table(), Make); }

TEST(Toledo, StatusWordsFollowEveryDivisionUnitAndFlag) {
    struct Caso {
        const char* name;
        Unit unit;
        Division division;
        bool highResolution;
        char a, b, c;
    };
    // The first byte is 0x20, plus 8, 16 or 24 for a division of 1, 2 or 5, plus the decimals and
    // 2: kg by 0.002 gives 0x20 + 16 + 5 = 0x35. Expanding adds one decimal, and the code stops at
    // 0 for two or more dummy zeros. The second byte carries 0x10 for kg and g, which is what
    // tells kg from lb, as both have 0x20 in the third. The expanded display adds 0x10 to the
    // third.
    const Caso casos[] = {
        {"kg by 1", Unit::kg, {1, 0}, false, '\x2A', '\x30', '\x20'},
        {"kg by 0.002", Unit::kg, {2, 3}, false, '\x35', '\x30', '\x20'},
        {"kg by 0.00005", Unit::kg, {5, 5}, false, '\x3F', '\x30', '\x20'},
        {"g", Unit::g, {1, 1}, false, '\x2B', '\x30', '\x21'},
        {"lb", Unit::lb, {1, 2}, false, '\x2C', '\x20', '\x20'},
        {"oz", Unit::oz, {1, 1}, false, '\x2B', '\x20', '\x23'},
        {"gn: none of the frame's units", Unit::gn, {2, 2}, false, '\x34', '\x20', '\x27'},
        {"expanded display", Unit::kg, {1, 2}, true, '\x2D', '\x30', '\x30'},
        {"kg by 10: one dummy zero", Unit::kg, {1, -1}, false, '\x29', '\x30', '\x20'},
        {"kg by 50", Unit::kg, {5, -1}, false, '\x39', '\x30', '\x20'},
        {"lb by 200: two dummy zeros", Unit::lb, {2, -2}, false, '\x30', '\x20', '\x20'},
        {"kg by 1000: no code for three, two it is", Unit::kg, {1, -3}, false, '\x28', '\x30', '\x20'},
        {"kg by 20, expanded to 2", Unit::kg, {2, -1}, true, '\x32', '\x30', '\x30'},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        Scale scale(SettingsIn(c.unit, "100000", c.division));
        scale.SetHighResolution(c.highResolution);
        // Frame is asked for directly, so the sending rate plays no part here.
        const std::string frame = ToledoProtocol().Frame(scale, Scale::Clock::now());
        // An ASSERT, because the lines below take the frame apart by position.
        ASSERT_EQ(frame.size(), 18u);
        // The outer parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ(frame.substr(1, 3), (std::string{c.a, c.b, c.c}));
        EXPECT_EQ(frame.back(), Checksum(frame.substr(0, 17)));
    }
}

TEST(Toledo, FramesKeepTheirRateWithoutBursts) {
    const auto t0 = Scale::Clock::now();
    Scale scale;
    ToledoProtocol toledo;
    int frames = 0;
    // The first frame is due at t0 itself, then one each 100 ms up to 900 ms. The end is left out,
    // as t0 + 1s would bring an eleventh.
    for (auto t = t0; t < t0 + 1s; t += 10ms) frames += toledo.Due(scale, t).empty() ? 0 : 1;
    EXPECT_EQ(frames, 10);
    // Late by half a second: one frame, then the rate again from there.
    EXPECT_EQ(toledo.Due(scale, t0 + 1500ms).size(), 18u);
    // The frames missed during the delay are dropped, not sent in a row.
    EXPECT_EQ(toledo.Due(scale, t0 + 1500ms), "");
    // The next frame counts from the late one, 1500 + 100 ms, and not from the old schedule.
    EXPECT_EQ(toledo.NextDue(scale, t0 + 1500ms), t0 + 1600ms);
    // Requests never get an answer of their own.
    EXPECT_EQ(toledo.Reply("P\r\n", scale, t0), "");
    // A command far longer than those known is swallowed up to its CR, also without an answer.
    EXPECT_EQ(toledo.Reply(std::string(100, 'x') + "\r", scale, t0), "");
}

}  // namespace
