// The Dialog price-computing protocol: its records both ways, the price to
// pay, the software check's arithmetic, and the published vectors played
// by a till against the protocol over a counter scale.
#include "DialogChecksum.h"
#include "DialogFrames.h"
#include "DialogPrice.h"
#include "DialogProtocol.h"
#include "DialogRecords.h"
#include "DialogVectors.h"
#include "Grams.h"
#include "VectorTable.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using V = DialogSettings::Variant;

// The amount is grams times the price per kilogram, divided by 1000: 1235 g at 1299 gives 1604265
// thousandths, so 1604. Ties are where the modes part: 1500 g at 99 is 148.5, which HalfUp takes
// to 149 and HalfEven to 148. The record has six digits for the amount, so 999999 still passes and
// a larger result gives nullopt instead of a cut number.
TEST(DialogPrice, RoundsToTheNearestMinorUnitInIntegers) {
    const struct {
        long long grams, price;
        PriceRounding rounding;
        std::optional<long long> toPay;
    } cases[] = {
        {1235, 1299, PriceRounding::HalfUp, 1604},       // 1604.265
        {100, 1299, PriceRounding::HalfUp, 130},         // 129.9
        {500, 99, PriceRounding::HalfUp, 50},            // 49.5, a tie
        {1500, 99, PriceRounding::HalfUp, 149},          // 148.5, a tie
        {500, 99, PriceRounding::HalfEven, 50},          // 49.5 to the even 50
        {1500, 99, PriceRounding::HalfEven, 148},        // 148.5 to the even 148
        {1501, 99, PriceRounding::HalfEven, 149},        // 148.599
        {1999, 1299, PriceRounding::Down, 2596},         // 2596.701
        {0, 999999, PriceRounding::HalfUp, 0},
        {1000, 999999, PriceRounding::HalfUp, 999999},   // the largest price
        {99999, 10000, PriceRounding::HalfUp, 999990},
        {1001, 999000, PriceRounding::HalfUp, 999999},   // 999999.0
        {1005, 999999, PriceRounding::HalfUp, std::nullopt},  // 1004999: overflow
        {99999, 999999, PriceRounding::Down, std::nullopt},   // the largest product
        {1000, 999999, PriceRounding::Down, 999999},
        {1, 499, PriceRounding::HalfUp, 0},              // 0.499
        {1, 500, PriceRounding::HalfUp, 1},              // 0.5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.grams) + " g at " + std::to_string(c.price));
        EXPECT_EQ(PriceToPay(c.grams, c.price, c.rounding), c.toPay);
    }
}

// The check word in Crc form is the sum moved up by the polynomial's degree, modulo the
// polynomial. Scrambling then rotates both words by Z's two digits: under 0x47 the sum turns left
// by 4 bits, 0x1234 to 0x2341, and the check word turns right by 7 bits, 0xECBB to 0x77D9. Mixing
// up the two directions breaks these values.
TEST(DialogChecksum, CheckWordsAndScramblingAsTheVectorsGiveThem) {
    EXPECT_EQ(CheckWord(0x1234, 0x18005, CheckWordForm::Crc), 0xECBB);
    EXPECT_EQ(CheckWord(0xBEEF, 0x18005, CheckWordForm::Crc), 0x066B);
    EXPECT_EQ(Scrambled({0x1234, 0xECBB}, 0x47), (ChecksumPair{0x2341, 0x77D9}));
    EXPECT_EQ(Scrambled({0xBEEF, 0x066B}, 0x47), (ChecksumPair{0xEEFB, 0xD60C}));
    // Unscrambling must give back the very pair that went in, since the protocol reads the till's
    // sums through it and checks the word against the bare sum.
    EXPECT_EQ(Unscrambled({0xEEFB, 0xD60C}, 0x47), (ChecksumPair{0xBEEF, 0x066B}));
    EXPECT_EQ(PairText({0x2341, 0x77D9}), "234177D9");
    // A generator below degree 16: the remainder moved up to 16 bits.
    // x^8 + x^2 + x + 1 (0x107): 0x12 · x^8 mod P = 0x7E; 0x1234 · x^8 mod P = 0x9D... moved up.
    EXPECT_EQ(CheckWord(0x0012, 0x107, CheckWordForm::Crc), 0x7E00);
    // Plain: CS mod P itself, below x^16 for a degree-16 P: CS back.
    EXPECT_EQ(CheckWord(0x1234, 0x18005, CheckWordForm::Plain), 0x1234);
    EXPECT_EQ(CheckWord(0x8001, 0x18005, CheckWordForm::Plain), 0x8001);
    // 0x0100 is x^8, and x^8 modulo x^8 + x^2 + x + 1 leaves x^2 + x + 1, which is 7. Unlike the
    // Crc form, this remainder stays in the low bits.
    EXPECT_EQ(CheckWord(0x0100, 0x107, CheckWordForm::Plain), 0x0007);
    // A polynomial needs a degree from 1 to 16. Zero has no terms, 1 has degree 0 and divides
    // everything without remainder, and 0x20000 has degree 17, whose remainders can need 17 bits
    // and no longer fit the check word.
    EXPECT_FALSE(ValidPolynomial(0));
    EXPECT_FALSE(ValidPolynomial(1));
    EXPECT_FALSE(ValidPolynomial(0x20000));
    EXPECT_TRUE(ValidPolynomial(0x18005));
}

TEST(DialogChecksum, PairsAreOneToFiveGroupsOfEightHexDigits) {
    EXPECT_EQ(ReadPairs("234177D9"), (std::vector<ChecksumPair>{{0x2341, 0x77D9}}));
    // Lower-case digits count as hex too, and the pairs come out in the order they were sent.
    EXPECT_EQ(ReadPairs("234177d9eefbd60c"), (std::vector<ChecksumPair>{{0x2341, 0x77D9}, {0xEEFB, 0xD60C}}));
    EXPECT_TRUE(ReadPairs(std::string(40, '0')));
    // The last two values are eight characters long, so length alone doesn't refuse them. A number
    // parser that skips blanks or takes a sign would let them through; each character has to be a
    // hex digit.
    for (const char* wrong : {"", "234177D", "234177D9E", "234177G9", "2341 7D9", "-2341779"})
        EXPECT_FALSE(ReadPairs(wrong)) << wrong;
    // 48 digits are a whole number of groups, so it is the limit of five pairs that refuses them.
    EXPECT_FALSE(ReadPairs(std::string(48, '0'))) << "six pairs";
}

TEST(DialogRecords, TheTillsRecordsAreReadOrRefusedWithTheirStatus) {
    // The first flag admits records 10 and 20, which belong to Dialog 06; the second admits a unit
    // price of zero.
    const RecordRules d06{true, false};
    const RecordRules d02{false, false};
    // A record with an empty text field still gets a text: it is filled with blanks to the full 13
    // characters, just as a short text is.
    const std::string blank13(13, ' ');
    const struct {
        const char* name;
        // What stands between STX and ETX, without either. The literals are split after an \x
        // escape because a hex escape swallows all hex digits that follow it: "\x1B001299" would
        // be read as one oversized character.
        std::string content;
        RecordRules rules;
        // Each kind of fault has its own status: a bad price, tare or text names its field, a text
        // longer than 13 counts as ParityOrOverflow, and a wrong number, an extra field or a
        // record the variant lacks gives BadRecordNumber.
        DialogStatus refusal;
        // Left out in the refused cases, so a row for a refusal ends at its status.
        std::optional<ArticleRecord> article = std::nullopt;
    } cases[] = {
        {"01", "01\x1B" "001299\x1B", d02, DialogStatus::Ok, ArticleRecord{1, 1299, {}, {}}},
        {"01 without the last ESC", "01\x1B" "001299", d02, DialogStatus::Ok, ArticleRecord{1, 1299, {}, {}}},
        {"01 five digits", "01\x1B" "01299\x1B", d02, DialogStatus::Ok, ArticleRecord{1, 1299, {}, {}}},
        {"03", "03\x1B" "001299\x1B" "0120", d02, DialogStatus::Ok, ArticleRecord{3, 1299, 120, {}}},
        {"03 one tare digit", "03\x1B" "001299\x1B" "5", d02, DialogStatus::Ok, ArticleRecord{3, 1299, 5, {}}},
        {"04", "04\x1B" "000249\x1B" "APPLES       ", d02, DialogStatus::Ok,
         ArticleRecord{4, 249, {}, "APPLES       "}},
        {"04 padded", "04\x1B" "000249\x1B" "APPLES", d02, DialogStatus::Ok, ArticleRecord{4, 249, {}, "APPLES       "}},
        {"04 empty text", "04\x1B" "000249\x1B", d02, DialogStatus::Ok, ArticleRecord{4, 249, {}, blank13}},
        {"05", "05\x1B" "001299\x1B" "0120\x1B" "APPLES       ", d02, DialogStatus::Ok,
         ArticleRecord{5, 1299, 120, "APPLES       "}},
        {"price of 4 digits", "01\x1B" "1299\x1B", d02, DialogStatus::BadUnitPrice},
        {"price of 7 digits", "01\x1B" "0001299\x1B", d02, DialogStatus::BadUnitPrice},
        {"price with a sign", "01\x1B" "-01299\x1B", d02, DialogStatus::BadUnitPrice},
        {"price zero", "01\x1B" "000000\x1B", d02, DialogStatus::BadUnitPrice},
        {"no price", "01", d02, DialogStatus::BadUnitPrice},
        {"no tare", "03\x1B" "001299", d02, DialogStatus::BadTare},
        {"tare of 5 digits", "03\x1B" "001299\x1B" "01200", d02, DialogStatus::BadTare},
        {"tare empty", "03\x1B" "001299\x1B", d02, DialogStatus::BadTare},
        {"text of 14", "04\x1B" "000249\x1B" "APPLES AND FIG", d02, DialogStatus::ParityOrOverflow},
        {"text with a control byte", "04\x1B" "000249\x1B" "APP\x01" "LES", d02, DialogStatus::BadText},
        {"text holding ESC", "05\x1B" "001299\x1B" "0120\x1B" "APP\x1B" "LES", d02, DialogStatus::BadText},
        {"text with a byte past 0x7E", "04\x1B" "000249\x1B" "\xC4PFEL", d02, DialogStatus::BadText},
        {"an extra field", "01\x1B" "001299\x1B" "0120", d02, DialogStatus::BadRecordNumber},
        {"record 07", "07\x1B" "001299\x1B", d02, DialogStatus::BadRecordNumber},
        {"record number of one digit", "1\x1B" "001299\x1B", d02, DialogStatus::BadRecordNumber},
        {"record number not digits", "0A", d02, DialogStatus::BadRecordNumber},
        {"nothing", "", d02, DialogStatus::BadRecordNumber},
        {"10 under Dialog 02", "10\x1B" "234177D9", d02, DialogStatus::BadRecordNumber},
        {"20 under Dialog 02", "20\x1B" "1", d02, DialogStatus::BadRecordNumber},
        {"20 neither on nor off", "20\x1B" "2", d06, DialogStatus::BadRecordNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadRecord read = ReadTillRecord(c.content, c.rules);
        // Compared as integers, so a failure prints the two status codes.
        EXPECT_EQ(static_cast<int>(read.refusal), static_cast<int>(c.refusal));
        // A record comes back exactly when the status is Ok; a refused one must not leave a
        // half-read article behind.
        EXPECT_EQ(read.record.has_value(), c.refusal == DialogStatus::Ok);
        if (c.article) {
            // ASSERT and not EXPECT, because the next line takes the article out of the optional
            // and the variant and would be undefined or throw if either were wrong.
            ASSERT_TRUE(read.record && std::holds_alternative<ArticleRecord>(*read.record));
            const auto& got = std::get<ArticleRecord>(*read.record);
            EXPECT_EQ(got.number, c.article->number);
            EXPECT_EQ(got.unitPrice, c.article->unitPrice);
            // The tare is an optional: record 01 carries none, which differs from a tare of zero,
            // and a field of "5" is read as 5 g.
            EXPECT_EQ(got.tareGrams, c.article->tareGrams);
            EXPECT_EQ(got.text, c.article->text);
        }
    }
    EXPECT_TRUE(std::holds_alternative<StatusRequest>(*ReadTillRecord("08", d02).record));
    // The digits are kept as raw text here. Whether they are hex and whether the check words fit
    // is settled later in the handshake, so a malformed sum leads to an invalid verdict and not to
    // a NAK.
    EXPECT_EQ(std::get<ChecksumsRecord>(*ReadTillRecord("10\x1B" "234177D9", d06).record).pairs, "234177D9");
    EXPECT_TRUE(std::get<VersionRecord>(*ReadTillRecord("20\x1B" "1", d06).record).on);
    // With zero prices allowed the same content is accepted that the table above sees refused as a
    // bad unit price.
    EXPECT_TRUE(ReadTillRecord("01\x1B" "000000\x1B", {false, true}).record) << "a zero price when allowed";
}

TEST(DialogRecords, TheScalesRecordsAreWrittenWhole) {
    // Numbers are filled with zeros to fixed widths, five digits for the weight and six each for
    // the price and the amount, so 1235 g is written 01235.
    EXPECT_EQ(ResultRecord('3', 1235, 1299, 1604), "\x02" "02\x1B" "3\x1B" "01235\x1B" "001299\x1B" "001604\x03");
    // STX, 2, ESC, 1, ESC, 5, ESC, 6, ESC, 6 and ETX make 26 bytes whatever the values. Tests
    // further down tell a result from a refusal by this length.
    EXPECT_EQ(ResultRecord('3', 1235, 1299, 1604).size(), 26u);
    EXPECT_EQ(ResultRecord('3', 99999, 999999, 999999), "\x02" "02\x1B" "3\x1B" "99999\x1B" "999999\x1B" "999999\x03");
    EXPECT_EQ(StatusRecord(DialogStatus::SameWeighing), "\x02" "09\x1B" "21\x03");
    EXPECT_EQ(StatusRecord(DialogStatus::Ok), "\x02" "09\x1B" "00\x03");
    // Record 11 has two uses, told apart by the digit after ESC: 2 asks for checksums and is
    // followed by Z's two digits, while 1 and 0 are the verdict.
    EXPECT_EQ(ChecksumRequest("47"), "\x02" "11\x1B" "247\x03");
    EXPECT_EQ(ChecksumVerdict(true), "\x02" "11\x1B" "1\x03");
    EXPECT_EQ(ChecksumVerdict(false), "\x02" "11\x1B" "0\x03");
    EXPECT_EQ(StatusMeaning(DialogStatus::SameWeighing), "no motion since the last result");
}

TEST(DialogRecords, EachRecordIsNamedForTheLog) {
    // The function takes the raw bytes of the line, with EOT, STX and ETX still in them, not the
    // content that the record reader gets.
    EXPECT_EQ(RecordNames("\x04\x02" "01\x1B" "001299\x1B\x03"), "01 unit price");
    EXPECT_EQ(RecordNames("\x04\x05"), "ENQ result request");
    // Several requests in one read are named in their order, joined by a comma.
    EXPECT_EQ(RecordNames("\x04\x02" "01\x1B" "001299\x1B\x03\x04\x05"), "01 unit price, ENQ result request");
    EXPECT_EQ(RecordNames("\x06"), "ACK");
    EXPECT_EQ(RecordNames("\x15"), "NAK");
    EXPECT_EQ(RecordNames("\x02" "02\x1B" "3\x1B" "01235\x1B" "001299\x1B" "001604\x03"), "02 result");
    EXPECT_EQ(RecordNames("\x02" "09\x1B" "21\x03"), "09 status");
    // A whole frame with a number nobody knows still gets a name, whereas bytes without any
    // control character give an empty one.
    EXPECT_EQ(RecordNames("\x02" "77\x03"), "unknown record");
    // EOT is named only when nothing follows it; in front of a record or ENQ it is just the
    // lead-in and is left out. Two in a row count as one.
    EXPECT_EQ(RecordNames("\x04"), "EOT reset");
    EXPECT_EQ(RecordNames("\x04\x04"), "EOT reset");
    EXPECT_EQ(RecordNames("hello"), "");
}

TEST(DialogFrames, CutsRecordsAndResultRequestsAsTillsSendThem) {
    const auto now = Clock::now();
    // Feeds the bytes one at a time to a fresh cutter and writes down what comes out: a frame as
    // its content in brackets, a result request as ENQ, an overlong frame as LONG. The step is the
    // time that passes before each byte, zero unless the timeout is under test.
    const auto requests = [now](const std::string& bytes, std::chrono::milliseconds step = 0ms) {
        DialogFrames frames;
        std::string got;
        auto at = now;
        for (const char byte : bytes) {
            at += step;
            // Most bytes complete nothing and give an empty optional; only the byte that finishes
            // a request returns one.
            if (const auto r = frames.Take(byte, at)) {
                got += r->kind == DialogFrames::Request::Kind::ResultRequest ? "ENQ"
                       : r->kind == DialogFrames::Request::Kind::TooLong    ? "LONG"
                                                                            : "[" + r->content + "]";
            }
        }
        return got;
    };
    EXPECT_EQ(requests("\x04\x02" "08\x03"), "[08]");
    EXPECT_EQ(requests("\x04\x04\x02" "08\x03"), "[08]") << "two EOTs in front";
    EXPECT_EQ(requests("\x05"), "ENQ") << "a bare ENQ";
    EXPECT_EQ(requests("\x04\x04\x04"), "");
    // The first frame is dropped without a trace: neither its "01" nor an error comes out. The
    // till can so break off a record and start again.
    EXPECT_EQ(requests("\x02" "01\x04" "\x02" "08\x03"), "[08]") << "EOT aborts a frame";
    EXPECT_EQ(requests("xyz\r\n\x02" "08\x03"), "[08]") << "bytes outside a frame are ignored";
    EXPECT_EQ(requests("\x02" "01\x02" "08\x03"), "[08]") << "a new STX starts again";
    // ENQ asks for a result only outside a frame. Within one it is kept as content and left for
    // the record reader to refuse.
    EXPECT_EQ(requests("\x02" "0\x05" "8\x03"), "[0\x05" "8]") << "ENQ inside a frame is content";
    // The gaps are 300 ms, shorter than the limit, so what counts is the age of the frame and not
    // the silence between bytes: the 8 arrives 600 ms after STX.
    EXPECT_EQ(requests("\x02" "08\x03", 300ms), "") << "a frame not ended in 500 ms is forgotten";
    // 58 characters with STX and ETX make 60 bytes, the longest frame that is still passed on.
    EXPECT_EQ(requests("\x02" + std::string(58, '1') + "\x03"), "[" + std::string(58, '1') + "]");
    // The overlong frame is reported a single time, not once for each further byte, and the ENQ
    // after its ETX is read as a request again.
    EXPECT_EQ(requests("\x02" + std::string(59, '1') + "\x03\x05"), "LONGENQ") << "61 bytes: once, then on";
}

// A counter scale of 15 kg by 5 g, a person who loads it and a till on its line.
class Counter {
public:
    // The clock is read once, here. From then on the time moves only when the test moves it, so no
    // test sleeps or depends on the speed of the machine.
    explicit Counter(DialogSettings settings)
        : FScale(SettingsIn(Unit::kg, "15", {5, 3})), FProtocol(settings), FNow(Clock::now()) {
        // With motion off the scale is stable at once after a load, so a vector can load and ask
        // without waiting for the weight to settle.
        FScale.SetMotion(MotionMode::Off);
    }

    // One of standard input's commands, as far as the vectors use them.
    void Command(const std::string& command) {
        if (command.rfind("load ", 0) == 0) {
            // The parsed mass is used without a check, so the text after "load " must be a valid
            // mass in kilograms.
            FScale.SetLoad(*ParseMass(command.substr(5), Unit::kg), FNow);
        } else if (command == "motion on") {
            FScale.SetMotion(MotionMode::On);
        } else if (command == "motion off") {
            FScale.SetMotion(MotionMode::Off);
        } else if (command == "motion auto") {
            FScale.SetMotion(MotionMode::Auto);
        } else if (command == "zero") {
            // A fatal failure leaves this method only, not the test, and ScaleChanged below is
            // then skipped. ASSERT and FAIL also require that the method returns void.
            ASSERT_TRUE(FScale.Zero());
        } else if (command == "tare clear") {
            FScale.ClearTare();
        } else {
            FAIL() << "no such command here: " << command;
        }
        // The protocol has to hear of each command and not just of the state at the next request:
        // an item lifted and put back ("load 0", then "load 1.235") ends at the same weight, yet
        // it is a new weighing.
        FProtocol.ScaleChanged(FScale, FNow);
    }
    void Wait(std::chrono::milliseconds span) { FNow += span; }
    std::string Ask(const std::string& request) {
        // Each request comes 10 ms after the one before, so time passes between two requests even
        // when no command stands between them.
        FNow += 10ms;
        return FProtocol.Reply(request, FScale, FNow);
    }
    void Play(const std::vector<dialogvectors::Step>& steps) {
        for (const auto& step : steps) {
            // All commands of a step are carried out before its request is sent, so the reply is
            // judged against the new state of the scale.
            for (const std::string& command : step.commands) Command(command);
            SCOPED_TRACE(Escaped(step.request));
            // Both sides are escaped because the replies are mostly control characters, which
            // would be unreadable in a failure message. A mismatch doesn't stop the play; later
            // steps still run.
            EXPECT_EQ(Escaped(Ask(step.request)), Escaped(step.reply));
        }
    }
    // Taken straight out of an optional, so it may be used only where the protocol has an article
    // view to give.
    ArticleView Article() const { return *FProtocol.Article(FScale, FNow); }
    // For states that no command reaches, such as a power-up or a calibration error. Changes made
    // this way don't call ScaleChanged; the protocol meets them at the next request.
    Scale& Instrument() { return FScale; }

private:
    Scale FScale;
    DialogProtocol FProtocol;
    Clock::time_point FNow;
};

TEST(DialogVectors, TheRecordDialogUnderEveryVariant) {
    for (const V variant : {V::Dialog02, V::Dialog04, V::Dialog06}) {
        for (const auto& v : dialogvectors::RecordDialog(variant)) {
            SCOPED_TRACE(std::string(v.name) + " variant " + std::to_string(static_cast<int>(variant)));
            // A new counter for each vector, so that no article, status, spent weighing or pending
            // check carries over from the one before.
            Counter(v.settings).Play(v.steps);
        }
    }
}

TEST(DialogVectors, TheChecksumHandshake) {
    for (const auto& v : dialogvectors::ChecksumHandshake()) {
        SCOPED_TRACE(v.name);
        // Here the settings differ from vector to vector, in Z, polynomial and variant, so they
        // come from the vector itself.
        Counter(v.settings).Play(v.steps);
    }
}

// The till's side of the handshake for one checksum.
std::string ChecksumsFor(std::uint16_t cs, std::uint32_t polynomial, std::uint8_t z) {
    // The order matters: the check word is computed from the bare sum, and only then are both
    // words rotated by Z. For 0x1234, 0x18005 and 0x47 this gives 234177D9, the same digits as in
    // Pair1234.
    return "\x04\x02" "10\x1B" + PairText(Scrambled({cs, CheckWord(cs, polynomial, CheckWordForm::Crc)}, z)) + "\x03";
}

TEST(DialogHandshake, AfterFiftyResultsTheNextPriceRecordAsksAgain) {
    using namespace dialogvectors;
    Counter counter(Handshake());
    // The check at power-up has to be passed first, since no result is given before it. The ENQ
    // that fetches the verdict yields no weight, so the fifty results are counted from the loop
    // on.
    counter.Play({{{"load 1.235"}, Price1299, Asked47}, {{}, Pair1234, AckByte}, {{}, Enq, Valid}});
    for (int result = 1; result <= 50; ++result) {
        SCOPED_TRACE(result);
        // The load alternates because a weighing gives one result only. The two loads are 15 g
        // apart, three divisions, enough to count as moved.
        counter.Command(result % 2 ? "load 1.235" : "load 1.250");
        // STX and "02" mark a result record; the weight and price in it are not of interest here.
        EXPECT_EQ(counter.Ask(Enq).substr(0, 3), "\x02" "02");
    }
    // A fresh load, so that the refusal below can't come from a spent weighing.
    counter.Command("load 2");
    EXPECT_EQ(Escaped(counter.Ask(Enq)), Escaped(NakByte)) << "the check is due: no result";
    // 22 is also the status for a missing article: to the till both mean that it has to send a
    // price record before it can get a result.
    EXPECT_EQ(Escaped(counter.Ask(Status08)), Escaped(Status("22")));
    EXPECT_EQ(Escaped(counter.Ask(Price1299)), Escaped(Asked47)) << "33";
    EXPECT_EQ(Escaped(counter.Ask(Enq)), Escaped(Asked47)) << "the same request while it is pending";
    // Another sum than the first time, with its own matching check word. The check looks at
    // whether the pair fits together and doesn't hold the sum against the earlier one.
    EXPECT_EQ(Escaped(counter.Ask(ChecksumsFor(0xBEEF, 0x18005, 0x47))), Escaped(AckByte));
    EXPECT_EQ(Escaped(counter.Ask(Enq)), Escaped(Valid));
    // The ENQ refused above has not used up the weighing of 2 kg, so it can still be paid for:
    // 2000 g at 1299 gives 2598.
    EXPECT_EQ(Escaped(counter.Ask(Enq)), Escaped(Result("02000", "001299", "002598")))
        << "the article of the record that asked is kept";
}

TEST(DialogHandshake, WhatIsCheckedFollowsTheSettings) {
    using namespace dialogvectors;
    // The sum is that of Pair1234, but one digit of the check word is changed, 79D9 for 77D9. Its
    // form is still correct, so only the polynomial can tell it from the right one.
    const std::string wrongWord = "\x04\x02" "10\x1B" "234179D9\x03";
    const std::string notHex = "\x04\x02" "10\x1B" "2341ZZD9\x03";
    const std::string shortPair = "\x04\x02" "10\x1B" "234177D\x03";
    // Without a polynomial there is nothing to compute the check word with, and only the form of
    // the digits is checked.
    DialogSettings form = Handshake(0x47, false);
    DialogSettings off = form;
    off.checkChecksums = false;
    DialogSettings plain = Handshake();
    // Under a degree-16 polynomial a 16-bit sum is its own remainder, so the row with this setting
    // sends 0x1234 for both words, rotated by Z.
    plain.checkWordForm = CheckWordForm::Plain;
    DialogSettings digits = Handshake(0x3B, false);
    // A digit n is then sent as the character 0x30 + n and not as a hex digit: Z 0x3B goes out as
    // "3" and ";", since 0x30 + 11 is 0x3B. In hex digits it would be "3B".
    digits.zHexDigits = false;
    const struct {
        const char* name;
        DialogSettings settings;
        std::string asked, checksums, verdict;
    } cases[] = {
        {"form only: any value passes", form, Asked47, wrongWord, Valid},
        {"form only: not hex", form, Asked47, notHex, Invalid},
        {"form only: seven digits", form, Asked47, shortPair, Invalid},
        {"polynomial: the right word", Handshake(), Asked47, Pair1234, Valid},
        {"polynomial: a wrong word", Handshake(), Asked47, wrongWord, Invalid},
        {"off: anything", off, Asked47, shortPair, Valid},
        {"plain form: KW is CS itself under a degree-16 P", plain, Asked47,
         "\x04\x02" "10\x1B" + PairText(Scrambled({0x1234, 0x1234}, 0x47)) + "\x03", Valid},
        {"Z digits as 0x30 + n", digits, "\x02" "11\x1B" "23;\x03", "\x04\x02" "10\x1B" "12341234\x03", Valid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Record 10 is acknowledged in all these cases, even with digits that can't be read. The
        // ACK only says that the record arrived; the verdict waits for the ENQ after it.
        Counter(c.settings).Play({{{"load 1.235"}, Price1299, c.asked}, {{}, c.checksums, AckByte}, {{}, Enq, c.verdict}});
    }
}

TEST(DialogHandshake, ARandomZFollowsTheSeed) {
    using namespace dialogvectors;
    const auto requests = [](std::optional<std::uint64_t> seed) {
        DialogSettings s;
        s.randomSeed = seed;
        // A new check is due after every single result, so each turn of the loop draws a fresh Z.
        s.checkEvery = 1;
        // Pair1234 is scrambled for 0x47 and wouldn't fit a random Z. With the check off it passes
        // under any, which leaves Z as the one thing that varies.
        s.checkChecksums = false;
        Counter counter(s);
        std::string got;
        for (int i = 0; i < 8; ++i) {
            // The load changes with each turn, since otherwise the ENQ at the end of the turn
            // would be refused as the same weighing.
            counter.Command(i % 2 ? "load 1" : "load 2");
            const std::string asked = counter.Ask(Price1299);
            EXPECT_EQ(asked.substr(0, 5), "\x02" "11\x1B" "2");
            // STX, "11", ESC and "2" take up five bytes, so Z's two digits are bytes 5 and 6.
            got += asked.substr(5, 2) + " ";
            counter.Play({{{}, Pair1234, AckByte}, {{}, Enq, Valid}});
            // Taking the result is part of the loop's work: it is what makes the next price record
            // ask again.
            EXPECT_EQ(counter.Ask(Enq).size(), 26u);
        }
        return got;
    };
    EXPECT_EQ(requests(7), requests(7));
    // Eight values of Z in a row are compared, so a single value that happens to be equal under
    // both seeds doesn't make them alike.
    EXPECT_NE(requests(7), requests(8));
}

TEST(DialogHandshake, AfterAnInvalidVerdictNoResultUntilAccepted) {
    using namespace dialogvectors;
    Counter counter(Handshake());
    // The invalid verdict is told once; the next ENQ gets a NAK with status 01, not the verdict
    // again. The way out is a new price record, which starts the handshake over with a fresh
    // request, and only after a valid verdict does ENQ bring the result.
    counter.Play({{{"load 1.235"}, Price1299, Asked47},
                  {{}, "\x04\x02" "10\x1B" "234179D9\x03", AckByte},
                  {{}, Enq, Invalid},
                  {{}, Enq, NakByte},
                  {{}, Status08, Status("01")},
                  {{}, Price1299, Asked47},
                  {{}, Pair1234, AckByte},
                  {{}, Enq, Valid},
                  {{}, Enq, Vector2Result}});
    EXPECT_EQ(counter.Article().softwareCheck, "accepted");
}

TEST(DialogHandshake, ErrorsAndAStrayRecord10CallForANewCheck) {
    using namespace dialogvectors;
    const std::string unknown = "\x04\x02" "07\x03";
    Counter counter(Handshake());
    counter.Play({{{"load 1.235"}, Price1299, Asked47}, {{}, Pair1234, AckByte}, {{}, Enq, Valid}});
    EXPECT_EQ(counter.Article().softwareCheck, "accepted");
    // Nobody has asked for checksums at this point, so record 10 is refused with 10 and the
    // accepted state is lost as well. The weighing is unused, but ENQ now gets 22 until a price
    // record has led to a new check.
    counter.Play({{{}, Pair1234, NakByte}, {{}, Status08, Status("10")}, {{}, Enq, NakByte},
                  {{}, Status08, Status("22")}, {{}, Price1299, Asked47}});
    EXPECT_EQ(counter.Article().softwareCheck, "asked");
    // An error while asked doesn't ask a second time once answered.
    counter.Play({{{}, unknown, NakByte}, {{}, Pair1234, AckByte}, {{}, Enq, Valid}, {{}, Enq, Vector2Result}});
}

// The first rows give the scale two faults at once, and the status shows which is looked at first.
// Together they fix this order: no article 22, motion 20, overload 32, below zero 31, below the
// minimum 30, the same weighing 21, and last the price overflow 33. For example, a tare of 950 g
// on a load of 1 kg leaves 50 g net on a spent weighing, and the answer is 30, not 21.
TEST(DialogLegalRules, ChecksComeInTheirOrder) {
    using namespace dialogvectors;
    const DialogSettings s = Variant(V::Dialog02);
    const struct {
        const char* name;
        std::vector<dialogvectors::Step> steps;
    } cases[] = {
        {"no article before motion", {{{"load 1", "motion on"}, Enq, NakByte}, {{}, Status08, Status("22")}}},
        {"motion before overload", {{{"load 1"}, Price1299, AckByte}, {{"load 16", "motion on"}, Enq, NakByte},
                                    {{}, Status08, Status("20")}}},
        {"overload before the minimum", {{{"load 16"}, Tare120, AckByte}, {{}, Enq, NakByte}, {{}, Status08, Status("32")}}},
        {"below zero before the minimum",
         {{{"load 0.2", "zero"}, Tare120, AckByte}, {{"load 0.1"}, Enq, NakByte}, {{}, Status08, Status("31")}}},
        {"below the minimum before the same weighing",
         {{{"load 1"}, Price1299, AckByte}, {{}, Enq, Result("01000", "001299", "001299")},
          {{}, "\x04\x02" "03\x1B" "001299\x1B" "0950\x03", AckByte}, {{}, Enq, NakByte}, {{}, Status08, Status("30")}}},
        {"the same weighing before an overflow",
         {{{"load 1.005"}, Price1299, AckByte}, {{}, Enq, Result("01005", "001299", "001305")},
          {{}, "\x04\x02" "01\x1B" "999999\x1B\x03", AckByte}, {{}, Enq, NakByte}, {{}, Status08, Status("21")}}},
        {"the status stays for every 08", {{{}, Enq, NakByte}, {{}, Status08, Status("22")}, {{}, Status08, Status("22")}}},
        {"a price record while below zero",
         {{{"load 0.2", "zero", "load 0.1"}, Price1299, NakByte}, {{}, Status08, Status("31")}}},
        {"a tare not a multiple of d", {{{}, "\x04\x02" "03\x1B" "001299\x1B" "0122\x03", NakByte}, {{}, Status08, Status("12")}}},
        {"a tare of the capacity", {{{}, "\x04\x02" "03\x1B" "001299\x1B" "15000\x03", NakByte}, {{}, Status08, Status("12")}}},
        {"a frame past 60 bytes", {{{}, "\x04\x02" "04\x1B" + std::string(60, 'A') + "\x03", NakByte},
                                   {{}, Status08, Status("02")}}},
        {"two requests in one read", {{{"load 1.235"}, Price1299 + Enq, AckByte + Vector2Result}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No row may inherit a status or a spent weighing, because the refusals tested here depend
        // on just these.
        Counter(s).Play(c.steps);
    }
}

TEST(DialogLegalRules, ANewResultOnlyAfterTheLoadMovedAsTheRearmSettingSays) {
    using namespace dialogvectors;
    DialogSettings motion = Variant(V::Dialog06);
    DialogSettings change = motion;
    change.rearm = DialogSettings::Rearm::Change;
    // Five divisions of 5 g are 25 g: from 1.235 kg a load of 1.255 is 20 g away and not enough,
    // and 1.260 is exactly enough.
    change.rearmDivisions = 5;
    DialogSettings zero = motion;
    // Here the scale has to pass through zero in between. A different item laid straight in place
    // of the first doesn't count, however much the weight differs.
    zero.rearm = DialogSettings::Rearm::Zero;
    const struct {
        const char* name;
        DialogSettings settings;
        // Carried out one by one after the first result. A move out and back again counts by what
        // happened on the way, not by where the load ends.
        std::vector<std::string> moves;
        bool rearmed;
    } cases[] = {
        {"motion: nothing moved", motion, {}, false},
        {"motion: a new unit price is the same weighing", motion, {}, false},
        {"motion: the load moved in motion", motion, {"motion on", "motion off"}, true},
        {"motion: a change by 1 d, within the band", motion, {"load 1.240", "load 1.235"}, false},
        {"motion: a change by 2 d and back", motion, {"load 1.245", "load 1.235"}, true},
        {"motion: the item lifted and put back", motion, {"load 0", "load 1.235"}, true},
        {"change: 4 d", change, {"load 1.255"}, false},
        {"change: 5 d", change, {"load 1.260"}, true},
        {"change: in motion only", change, {"motion on", "motion off"}, false},
        {"zero: a new item, straight", zero, {"load 2"}, false},
        {"zero: through zero", zero, {"load 0", "load 2"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Counter counter(c.settings);
        // The first result uses up the weighing. The price record sent again after it is accepted
        // but opens no new weighing; otherwise the rows without moves would get a second result.
        counter.Play({{{"load 1.235"}, Price1299, AckByte}, {{}, Enq, Vector2Result}, {{}, Price1299, AckByte}});
        for (const std::string& move : c.moves) counter.Command(move);
        const std::string got = counter.Ask(Enq);
        // A refusal is the single NAK byte, so 26 bytes can only be a result.
        EXPECT_EQ(got.size() == 26, c.rearmed) << Escaped(got);
    }
}

TEST(DialogLegalRules, TheMakersVariantsAndTheArticleSettings) {
    using namespace dialogvectors;
    // Each of these settings differs from the plain Dialog 02 in one switch, so a different answer
    // can be put down to that switch alone.
    DialogSettings noMinimum = Variant(V::Dialog02);
    // Only the lower limit goes away: 5 g at 1299 is 6.495 and gives 6, but an empty platter is
    // still refused with 30.
    noMinimum.enforceMinWeight = false;
    DialogSettings noTare = Variant(V::Dialog02);
    // The tare of record 03 is accepted and then left out of the weighing: 1355 g gross at 1299
    // gives 1760 and not the 1604 of the net weight.
    noTare.honourTare = false;
    DialogSettings forget = Variant(V::Dialog02);
    // In the row for this setting the item is lifted and put back, so the weighing is a new one
    // and the 22 comes from the forgotten article alone.
    forget.keepArticleAfterResult = false;
    DialogSettings keepTare = Variant(V::Dialog02);
    // A price record without a tare then leaves the earlier one in force: 1355 g less 120 g is
    // again 1235 g. By default record 01 clears it.
    keepTare.recordReplacesArticle = false;
    DialogSettings zeroPrice = Variant(V::Dialog02);
    zeroPrice.acceptZeroPrice = true;
    DialogSettings overflow32 = Variant(V::Dialog02);
    overflow32.priceOverflowStatus = DialogStatus::Overload;
    DialogSettings negativeTaken = Variant(V::Dialog02);
    negativeTaken.refuseRecordWhenNegative = false;
    const struct {
        const char* name;
        DialogSettings settings;
        std::vector<dialogvectors::Step> steps;
    } cases[] = {
        {"no minimum: 5 g weighs", noMinimum, {{{"load 0.005"}, Price1299, AckByte}, {{}, Enq, Result("00005", "001299", "000006")}}},
        {"no minimum: nothing still gets 30", noMinimum, {{{"load 0"}, Price1299, AckByte}, {{}, Enq, NakByte},
                                                         {{}, Status08, Status("30")}}},
        {"tare not honoured: gross weighed", noTare, {{{"load 1.355"}, Tare120, AckByte}, {{}, Enq, Result("01355", "001299", "001760")}}},
        {"article forgotten after a result", forget,
         {{{"load 1.235"}, Price1299, AckByte}, {{}, Enq, Vector2Result}, {{"load 0", "load 1.235"}, Enq, NakByte},
          {{}, Status08, Status("22")}}},
        {"record 01 replaces the tare", Variant(V::Dialog02),
         {{{"load 1.355"}, Tare120, AckByte}, {{}, Price1299, AckByte}, {{}, Enq, Result("01355", "001299", "001760")}}},
        {"record 01 keeps the tare when set so", keepTare,
         {{{"load 1.355"}, Tare120, AckByte}, {{}, Price1299, AckByte}, {{}, Enq, Vector2Result}}},
        {"a zero price when allowed", zeroPrice,
         {{{"load 1"}, "\x04\x02" "01\x1B" "000000\x1B\x03", AckByte}, {{}, Enq, Result("01000", "000000", "000000")}}},
        {"overflow reported as 32", overflow32,
         {{{"load 1.005"}, "\x04\x02" "01\x1B" "999999\x1B\x03", AckByte}, {{}, Enq, NakByte}, {{}, Status08, Status("32")}}},
        {"a price record taken below zero", negativeTaken, {{{"load 0.2", "zero", "load 0.1"}, Price1299, AckByte}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Counter(c.settings).Play(c.steps);
    }
}

TEST(DialogLegalRules, AScaleErrorOrAZeroNotCapturedRefusesWithGeneralError) {
    using namespace dialogvectors;
    Counter counter(Variant(V::Dialog04));
    counter.Play({{{"load 1.235"}, Price1299, AckByte}});
    // The scale starts with 1.235 kg on it and can't capture its zero. Until it has one, it
    // refuses price records as well as result requests.
    counter.Instrument().PowerUp();
    counter.Play({{{}, Enq, NakByte}, {{}, Status08, Status("01")}, {{}, Price1299, NakByte}});
    // Emptied and zeroed first, so that the power-up fault is gone and the 01 below comes from the
    // calibration error alone.
    counter.Command("load 0");
    counter.Command("zero");
    counter.Instrument().Errors().calibration = true;
    counter.Play({{{"load 1.235"}, Enq, NakByte}, {{}, Status08, Status("01")}});
}

TEST(DialogArticle, WhatTheScaleShowsOfTheArticle) {
    using namespace dialogvectors;
    Counter counter(Handshake());
    // Read before the till has sent anything: no price is held, and the check is already due
    // because it is asked for at power-up by default.
    ArticleView view = counter.Article();
    EXPECT_FALSE(view.unitPrice);
    EXPECT_EQ(view.softwareCheck, "due");
    EXPECT_TRUE(view.polynomialSet);
    counter.Play({{{"load 1.355"}, "\x04\x02" "05\x1B" "001299\x1B" "0120\x1B" "APPLES       \x03", Asked47}});
    view = counter.Article();
    EXPECT_EQ(view.unitPrice, 1299);
    EXPECT_EQ(view.tareGrams, 120);
    // The blanks that fill the text up to 13 characters in the record are taken off for the
    // display.
    EXPECT_EQ(view.text, "APPLES");
    // The price is computed live from the 1.355 kg on the scale less 120 g of tare. It is there
    // although the check is still open and ENQ would not give a result yet.
    EXPECT_EQ(view.toPay, 1604) << "for the net on the platter";
    EXPECT_EQ(view.softwareCheck, "asked");
    counter.Play({{{}, Pair1234, AckByte}, {{}, Enq, Valid}, {{}, Enq, Vector2Result}, {{}, Enq, NakByte}});
    view = counter.Article();
    // The till sent 2341 as the first word; turned back by 4 bits under Z 0x47 it is 0x1234 again.
    EXPECT_EQ(view.checksums, std::vector<std::uint16_t>{0x1234}) << "as the till computed it, Z undone";
    EXPECT_EQ(view.status, "21");
    EXPECT_EQ(view.statusMeaning, "no motion since the last result");
    EXPECT_EQ(view.refusal, "no motion since the last result: one result per weighing: lift the item or move the load");
    // Lifting the item doesn't clear the status. 08 still reports why the last request was
    // refused.
    counter.Play({{{"load 0"}, Status08, Status("21")}});
    EXPECT_EQ(counter.Article().toPay, std::nullopt) << "no price for a negative net";
    EXPECT_FALSE(DialogProtocol(Variant(V::Dialog02)).Article(counter.Instrument(), Clock::now())->polynomialSet);
    // Dialog 02 has no handshake, so its state is empty and not "due".
    EXPECT_EQ(DialogProtocol(Variant(V::Dialog02)).Article(counter.Instrument(), Clock::now())->softwareCheck, "");
}

TEST(DialogLine, EachVariantHasItsOwnLine) {
    // The variants differ in speed alone; seven data bits and odd parity are common to all three.
    // Seven bits can't carry a byte such as 0xC4, which the record reader refuses in a text.
    EXPECT_TRUE(DialogProtocol::LineOf(V::Dialog02) == (LineSettings{2400, 7, LineSettings::Parity::Odd, 1}));
    EXPECT_TRUE(DialogProtocol::LineOf(V::Dialog04) == (LineSettings{4800, 7, LineSettings::Parity::Odd, 1}));
    EXPECT_TRUE(DialogProtocol::LineOf(V::Dialog06) == (LineSettings{9600, 7, LineSettings::Parity::Odd, 1}));
}

}  // namespace
