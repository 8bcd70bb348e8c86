// The pieces a protocol file is made of: checksums against their published
// check values, templates over a scale, request patterns, framing and
// conditions, each with the cases where a fault would show.
#include "Checksum.h"
#include "DescribedProtocol.h"
#include "ProtocolFile.h"
#include "Condition.h"
#include "Framer.h"
#include "MassText.h"
#include "RequestForm.h"
#include "Template.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace described;

TEST(Described, EachChecksumGivesItsPublishedCheckValue) {
    using K = Checksum::Kind;
    using E = Checksum::Encoding;
    // The span and check are strings because a check value may be raw bytes: CRC 4B37 sent low
    // byte first is 37 4B. Worked rows: the exclusive or of ")01235" is 1C; FF + 02 = 101 keeps
    // its low byte, 01; 02 + 35 + 30 = 67, whose negative is 99, or 19 in seven bits. The empty
    // span pins the start value of the exclusive or at 00.
    const struct {
        K kind;
        E encoding;
        std::string span, check;
    } cases[] = {
        {K::Crc16Modbus, E::Hex, "123456789", "4B37"},
        {K::Crc16Ccitt, E::Hex, "123456789", "29B1"},
        {K::Crc16Xmodem, E::Hex, "123456789", "31C3"},
        {K::Crc16Kermit, E::Hex, "123456789", "2189"},
        {K::Crc16Modbus, E::ByteLow, "123456789", "\x37\x4B"},
        {K::Crc16Xmodem, E::Decimal, "123456789", "12739"},
        {K::Xor, E::Byte, ")01235", "\x1C"},  // a CAS BCC
        {K::Xor, E::HexLower, "S 01.235kg", "64"},
        {K::Sum, E::Hex, "\xFF\x02", "01"},
        {K::TwosComplement, E::Hex, "\x01\x02", "FD"},
        {K::Lrc, E::Decimal, "\x01\x02", "253"},
        {K::TwosComplement7, E::Byte, "\x02\x35\x30", "\x19"},
        {K::Xor, E::Hex, "", "00"},
    };
    for (const auto& c : cases) EXPECT_EQ((Checksum{c.kind, c.encoding}.Of(c.span)), c.check) << c.span;
}

// A scale of 15 kg by 5 g, stable at `load` kg, with a tare when given.
struct Fixture {
    // Declared before the clock reading and the settings, so the scale is built first; the
    // constructor's body can then use all three.
    Scale scale;
    Scale::TimePoint now = Scale::Clock::now();
    // The one setting the tests' templates and conditions may name, with the value that makes
    // mode=a hold.
    std::map<std::string, std::string> settings{{"mode", "a"}};
    // Counting pieces of `piece` kg, when given.
    Fixture(const char* load, const char* tare = nullptr, const char* piece = nullptr) : scale([] {
        // A step of 5 in the third decimal, 0.005 kg.
        ScaleSettings s;
        s.division = {5, 3};
        return s;
    }()) {
        // The load is dated ten seconds before `now`, so it has settled by the time the tests read
        // the scale. The texts must be valid masses, as each parse result is dereferenced
        // unchecked.
        scale.SetLoad(*ParseMass(load, Unit::kg), now - 10s);
        if (tare) scale.PresetTare(*ParseMass(tare, Unit::kg));
        if (piece) scale.SetPieceWeight(*ParseMass(piece, Unit::kg));
    }
    // Parses and renders in one go. A parse error comes back as text after "error: ", so one table
    // can hold good and faulty templates side by side.
    std::string Render(const std::string& text) {
        std::string error;
        // The known setting names are handed over at parse time, which is why {setting:nope} fails
        // here and not while rendering.
        const auto t = Template::Parse(text, {{"mode"}, {}, {}}, &error);
        if (!t) return "error: " + error;
        const ConditionContext condition{scale, now, false, Setting()};
        // These values reappear in the expected texts: REQ for {request}, the comma for
        // point=user, and " PC" with its leading space for the count's unit.
        RenderContext c{condition, {}, {}, [](Unit u) { return std::string(UnitName(u)); }, nullptr, "REQ", ',', " PC"};
        return t->Render(c);
    }
    // The function captures `this` and returns a reference into the map, so the fixture must
    // outlive it and must not move. An unknown name is inserted with an empty value, and
    // references handed out earlier stay valid because map nodes don't move.
    std::function<const std::string&(const std::string&)> Setting() {
        return [this](const std::string& n) -> const std::string& { return settings[n]; };
    }
};

TEST(Described, TemplatesFormatTheScalesValues) {
    // Sums behind some rows: 1.235 less a tare of 2 is -0.765, and with zero padding the sign goes
    // before the zeros. The bits are 80 + 40 + 04 + 01 = C5, as there is no tare and so no net.
    // The checksum between the marks covers A and B alone, 41 xor 42 = 03, leaving out the 02
    // before and the C after. Pieces: 1.235 / 0.005 = 247, and -0.765 / 0.005 = -153.
    const struct {
        const char* load;
        const char* tare;
        const char* text;
        std::string out;
        const char* piece = nullptr;  // kg: counting
    } cases[] = {
        {"1.235", nullptr, "{shown}", "1.235"},
        {"1.235", nullptr, "{shown width=9 pad=zero sign=plus}", "+0001.235"},
        {"1.235", "2", "{shown width=9 pad=zero sign=plus}", "-0000.765"},
        {"1.235", "2", "{shown width=10}", "    -0.765"},
        {"1.235", "2", "{shown width=10 sign-at=start}", "-    0.765"},
        {"1.235", "2", "{shown width=8 sign=none}|{sign}|{sign of=gross}", "   0.765|-|+"},
        {"0", nullptr, "{shown sign=plus zero-sign=space width=7}", "  0.000"},
        {"1.235", nullptr, "{shown point=none width=5 pad=zero}|{shown point=comma}|{shown point=user}", "01235|1,235|1,235"},
        {"1.235", nullptr, "{shown decimals=2}|{shown decimals=4}|{gross decimals=0}", "1.24|1.2350|1"},
        {"1.235", "0.5", "{gross}/{net}/{tare}", "1.235/0.735/0.500"},
        {"1.235", nullptr, "{tare}", "0.000"},
        {"1.235", nullptr, "{unit width=3}|{unit width=3 align=left case=upper}|", " kg|KG |"},
        {"1.235", nullptr, "{setting:mode width=3 pad=zero}{request}", "00aREQ"},
        {"1.235", nullptr, "{bits 0x80 stable:0x40 net:0x02 !net:0x04 mode=a:0x01}", "\xC5"},
        {"1.235", nullptr, "\\x02{mark:a}AB{mark:b}C{checksum kind=xor from=a to=b encoding=hex}\\r\\n", "\x02" "ABC03\r\n"},
        {"1.235", nullptr, "\\{{shown width=3 blank=stable}\\}", "{   }"},
        // Counting: the pieces as a value without a point, in the count's unit; the weight stays a weight.
        {"1.235", nullptr, "{count sign=plus width=9 pad=zero}{unit of=count}|{shown}{unit}", "+00000247 PC|1.235kg", "0.005"},
        {"1.235", "2", "{count width=6}|{sign of=count}|{count decimals=2}", "  -153|-|-153.00", "0.005"},
        {"0.0025", nullptr, "{count}|{count digits=9 sign=plus}", "1|+9", "0.005"},  // half a piece: one
        {"1.235", nullptr, "{count}|{unit of=count}", "0| PC"},                         // weighing: none counted
        {"1.235", nullptr, "{unit of=pieces}", "error: of takes shown or count (character 1)"},
        {"1.235", nullptr, "{weigth}", "error: {weigth} is no field; the fields are shown, gross, net, tare, count, sign, unit, request, bits, checksum, text:NAME, setting:NAME, capture:NAME, mark:NAME, reply:NAME (character 1)"},
        {"1.235", nullptr, "{shown pad=ones}", "error: pad takes zero or space (character 1)"},
        {"1.235", nullptr, "{setting:nope}", "error: no setting nope (character 1)"},
        {"1.235", nullptr, "ab}", "error: a } at character 3 closes nothing (write \\})"},
        {"1.235", nullptr, "{checksum from=x}", "error: checksum: no mark x before it"},
        {"1.235", nullptr, "\\q", "error: unknown escape \\q at character 1"},
    };
    for (const auto& c : cases) {
        // A new scale for each row, so no tare or piece weight carries over to the next.
        Fixture f(c.load, c.tare, c.piece);
        EXPECT_EQ(f.Render(c.text), c.out) << c.text;
    }
}

TEST(Described, PatternsMatchWholeRequestsAndCaptureTheirParts) {
    // Stands in for the settings: whatever the name, the value is 7. A byte offset of zero or more
    // gives a single raw byte, 7 + 0 = 07, and leaves width and padding aside; otherwise 7 is
    // padded on the left, so width 2 with zeros gives "07".
    const auto setting = [](const std::string&, int width, bool zeros, int byte) {
        std::string text = "7";
        if (byte >= 0) return std::string(1, static_cast<char>(7 + byte));
        // The comparison is made before the subtraction because that is unsigned: a text longer
        // than the width would wrap to a huge count.
        if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), zeros ? '0' : ' ');
        return text;
    };
    const struct {
        const char* pattern;
        std::string request;
        std::string captures;  // name=value;... or "-" for no match
    } cases[] = {
        {"PT:{spaces}{number:tare}{spaces}{word:unit}", "PT:100  g", "tare=100;unit=g;"},
        {"PT:{spaces}{number:tare}{spaces}{word:unit}", "PT:+001000.0 g", "tare=+001000.0;unit=g;"},
        {"PT:{spaces}{number:tare}{spaces}{word:unit}", "PT:abc  g", "-"},
        {"PT:{spaces}{number:tare}{spaces}{word:unit}", "PT:-.", "-"},
        {"W{number:t}", "W1,5", "t=1,5;"},
        {"{digits:u}U", "10U", "u=10;"},
        {"{digits:u}U", "U", "-"},
        {"\\x02{digits:p count=6}", "\x02" "001250", "p=001250;"},
        {"\\x02{digits:p count=6}", "\x02" "01250", "-"},
        {"\\x02{rest:echo}\\x03", "\x02)01235\x1C\x03", "echo=)01235\x1C;"},
        {"{setting:id width=2 pad=zero}RW", "07RW", ""},
        {"{setting:id width=2 pad=zero}RW", "7RW", "-"},
        {"{setting:id byte=0}", "\x07", ""},
        {"Q", "Q ", "-"},
        {"{rest:all}", std::string(40, 'x'), "-"},  // a capture is bounded
    };
    for (const auto& c : cases) {
        std::string error;
        const auto pattern = RequestForm::Parse(c.pattern, {"id"}, &error);
        // Stops the test on a pattern that doesn't parse, since the next step dereferences it.
        ASSERT_TRUE(pattern) << c.pattern << ": " << error;
        const auto match = pattern->Match(c.request, setting);
        // A match without captures gives an empty text and no match gives a dash, so "07RW" and
        // "7RW" can be told apart.
        std::string shown = match ? "" : "-";
        if (match)
            for (const auto& [name, value] : *match) shown += name + "=" + value + ";";
        EXPECT_EQ(shown, c.captures) << c.pattern;
    }
    std::string error;
    // Faults in a pattern are found when it is parsed, before any request arrives: a capture
    // without a name, then a name used twice.
    EXPECT_FALSE(RequestForm::Parse("{number}", {}, &error));
    EXPECT_EQ(error, "{number} needs a name: {number:NAME}");
    EXPECT_FALSE(RequestForm::Parse("{word:a}{word:a}", {}, &error));
    EXPECT_EQ(error, "the capture a is named twice");
}

TEST(Described, FramingCutsRequestsAsEachFileSays) {
    const auto now = Scale::Clock::now();
    const auto isRequest = [](std::string_view frame) { return frame == "\x1BP" || frame == "w" || frame == "\x05"; };
    // Feeds the bytes to a new framer at one moment, then lets `later` pass once. Square brackets
    // mark a frame that a byte completed, round ones a frame that the time-out ended.
    const auto cut = [&](FramingRules rules, const std::string& bytes, std::chrono::milliseconds later = 0ms) {
        Framer framer(rules);
        std::string frames;
        for (const char c : bytes)
            if (auto f = framer.Push(c, now, isRequest)) frames += "[" + *f + "]";
        if (auto f = framer.Expire(now + later)) frames += "(" + *f + ")";
        return frames;
    };
    FramingRules lines;
    lines.ends = "\r\n";
    // Either end byte closes a frame, and the empty frames between consecutive ends are dropped.
    // The T has no end yet, so it yields nothing.
    EXPECT_EQ(cut(lines, "Q\r\nSI\r\r\nT"), "[Q][SI]");
    FramingRules sbi;
    sbi.starts = "\x1B";
    sbi.ends = "_\r\n";
    sbi.completeOnMatch = true;
    sbi.timeout = 100ms;
    sbi.endOnTimeout = true;
    // Bytes before a start byte are skipped, ESC P is complete as soon as it matches, and ESC x1
    // waits for its underscore. ESC kP neither matches nor ends, so it comes out after 200 ms,
    // past the 100 ms allowed.
    EXPECT_EQ(cut(sbi, "xx\x1BP\r\n\x1Bx1_\x1BkP", 200ms), "[\x1BP][\x1Bx1](\x1BkP)");
    sbi.endOnTimeout = false;
    // The same unfinished frame is discarded when the time-out isn't an end.
    EXPECT_EQ(cut(sbi, "\x1BkP", 200ms), "");
    FramingRules bytes;
    bytes.completeOnMatch = true;
    bytes.longest = 4;
    // Without start or end bytes a request is still found after noise, even when the noise alone
    // fills the longest frame of four bytes.
    EXPECT_EQ(cut(bytes, "zzw\x05yyyyw"), "[w][\x05][w]");
    FramingRules fixed;
    fixed.length = 3;
    // Frames are cut by count; the g left over waits for two more bytes.
    EXPECT_EQ(cut(fixed, "abcdefg"), "[abc][def]");
    FramingRules kept = lines;
    kept.ends = "\x03";
    kept.keepEnds = true;
    // The 02 is plain data here, as no start byte is set. The literal is split because a hex
    // escape would otherwise take in the digits 12.
    EXPECT_EQ(cut(kept, "\x02" "12\x03"), "[\x02" "12\x03]");
}

TEST(Described, ConditionsReadTheStateAndTheSettings) {
    // The tare is a preset one, so both net and preset hold.
    Fixture f("1.235", "0.5");
    const ConditionContext context{f.scale, f.now, false, f.Setting()};
    const struct {
        const char* text;
        bool holds;
    } cases[] = {
        {"stable", true}, {"motion", false}, {"net & !preset", false}, {"net & preset", true}, {"gross | stable", true},
        {"overload | underload", false}, {"mode=a", true}, {"!mode=a | net", true}, {"unit:kg & !unit:lb", true},
        {"else", true}, {"", true}, {"empty", false}, {"refused", false},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto condition = Condition::Parse(c.text, {"mode"}, &error);
        ASSERT_TRUE(condition) << c.text << ": " << error;
        EXPECT_EQ(condition->Holds(context), c.holds) << c.text;
    }
    // The same condition on a weighing and a counting scale. The unit is kg in both, so !unit:gn
    // holds and the result hangs on counting alone.
    for (const auto& [piece, counting] : {std::pair<const char*, bool>{nullptr, false}, {"0.01", true}}) {
        Fixture counted("1.235", nullptr, piece);
        const auto condition = Condition::Parse("counting & !unit:gn", {}, nullptr);
        ASSERT_TRUE(condition);
        EXPECT_EQ(condition->Holds({counted.scale, counted.now, false, counted.Setting()}), counting);
    }
    std::string error;
    EXPECT_FALSE(Condition::Parse("moving", {"mode"}, &error));
    // Compares just the start of the message, so the list of condition words can grow without
    // breaking the test.
    EXPECT_EQ(error.rfind("\"moving\" is none of stable, motion", 0), 0u) << error;
    EXPECT_FALSE(Condition::Parse("speed=9600", {"mode"}, &error));
    EXPECT_EQ(error, "no setting speed to compare");
}

// A file's own unit texts, the count's among them, and the units its unit
// key goes round.
TEST(Described, AFileNamesItsUnitsAndTheRoundItsUnitKeyGoes) {
    const ProtocolFileRead read = ReadProtocolText(R"(name = "round"
[units]
gn = "GN"
pcs = "Qty"
[[request]]
match = "U"
action = "next-unit"
units = ["g", "gn", "lb"]
reply = '{shown} {unit}'
[[request]]
match = "K"
action = "next-unit"
reply = '{unit}'
[[request]]
match = "P"
reply = [["counting", '{count} {unit of=count}'], ["else", '{shown} {unit}']]
)", "round.toml");
    // The error list may be empty even on failure, so it is checked before its first message is
    // read.
    ASSERT_TRUE(read.description) << (read.errors.empty() ? "" : read.errors[0].message);
    const auto protocol = EntryOf(read.description, "round.toml").Make();
    Fixture f("0.02");
    // From a unit outside the round, its first; from its last, its first again.
    const char* round[] = {"20 g", "300 GN", "0.04 lb", "20 g"};  // 5 g is 77 gn: steps of 100 gn
    // Each request changes the scale's own unit, so the order of the expected texts matters. It
    // starts in kg, outside the round, and goes to g; 20 g is about 309 gn, shown as 300, and
    // about 0.044 lb, shown as 0.04.
    for (const char* shown : round) EXPECT_EQ(protocol->Reply("U\r\n", f.scale, f.now), shown);
    // Without a round, the unit key's: g, lb, oz, kg; from grain, kg.
    f.scale.SetUnit(Unit::gn);
    EXPECT_EQ(protocol->Reply("K\r\n", f.scale, f.now), "kg");
    EXPECT_EQ(protocol->Reply("K\r\n", f.scale, f.now), "g");
    // 20 g at 4 g a piece is 5. Setting a piece weight makes "counting" hold, so the first of the
    // two replies is chosen, with the file's own text for pieces.
    f.scale.SetPieceWeight(*ParseMass("4", Unit::g));
    EXPECT_EQ(protocol->Reply("P\r\n", f.scale, f.now), "5 Qty");
}

// Replies that each name the next fifty times: without a bound on what one
// reply may include, 50^8 renders; with it, a reply at once.
TEST(Described, AFileOfNestedRepliesCantMakeAReplyTakeForever) {
    std::string text = "name = \"nested\"\n[replies]\n";
    for (int level = 0; level < 8; ++level) {
        text += "r" + std::to_string(level) + " = '";
        // r0 to r6 each include the next level fifty times, and r7 ends the chain with fifty plain
        // characters.
        for (int i = 0; i < 50; ++i) text += level == 7 ? "x" : "{reply:r" + std::to_string(level + 1) + "}";
        text += "'\n";
    }
    text += "[[request]]\nmatch = \"P\"\nreply = '@r0'\n";
    const ProtocolFileRead read = ReadProtocolText(text, "nested.toml");
    ASSERT_TRUE(read.description) << (read.errors.empty() ? "" : read.errors[0].message);
    const auto protocol = EntryOf(read.description, "nested.toml").Make();
    Fixture f("1");
    const std::string reply = protocol->Reply("P\r\n", f.scale, f.now);
    // Reaching the bound must still leave a reply, not an empty one, and that reply must keep
    // within the longest output.
    EXPECT_FALSE(reply.empty());
    EXPECT_LE(reply.size(), Template::LongestOutput);
}

}  // namespace
