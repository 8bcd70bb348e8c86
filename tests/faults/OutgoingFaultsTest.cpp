// The step before the port, driven with explicit moments: what goes out,
// when, and what never does.
#include "CharacterTime.h"
#include "OutgoingFaults.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TimePoint = OutgoingFaults::TimePoint;
using Source = OutgoingFaults::Source;

const TimePoint t0 = TimePoint{} + 1h;

// A step with its own seeded source, as the runtime holds one.
struct Step {
    explicit Step(FaultSettings settings, std::uint64_t seed = 7, LineSettings line = {}) : random(seed), faults(random) {
        faults.Use(settings);
        faults.UseLine(line);
    }
    OutgoingFaults::Decision Reply(const std::string& bytes, TimePoint at = t0) {
        return faults.Send({bytes, Source::Reply, false}, at);
    }
    // What is due, joined.
    std::string Due(TimePoint at) {
        std::string bytes;
        // Due hands each byte out once, so a second call for the same moment yields nothing.
        // Joining hides where one piece ends and the next begins; tests that care about that call
        // faults.Due themselves.
        for (const auto& piece : faults.Due(at)) bytes += piece.bytes;
        return bytes;
    }
    // Must stay declared before faults: members are built in order of declaration, and faults is
    // constructed from random.
    SeededRandom random;
    OutgoingFaults faults;
};

// Takes a plain function pointer, so the lambdas passed in can't capture anything. A test that
// needs a local value in its settings has to fill a FaultSettings by hand, as the drop test does.
FaultSettings With(void (*set)(FaultSettings&)) {
    FaultSettings s;
    set(s);
    return s;
}

// The 18-byte frame of the protocol notes' worked example, checksum '+'.
const std::string ToledoFrame = std::string("\x02,0 001234000000\r+");

double Ms(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The checksum byte is chosen so that the whole frame, itself included, sums to a multiple of 128.
// The bytes of ToledoFrame add up to 768, which is 6 times 128, so the low seven bits are zero.
bool ChecksumHolds(const std::string& frame) {
    unsigned sum = 0;
    for (char c : frame) sum += static_cast<unsigned char>(c);
    return (sum & 0x7F) == 0;
}

TEST(OutgoingFaults, APerfectScaleSendsEverythingAtOnceUntouched) {
    Step step({});
    // The empty string matters here: its now is empty too, yet the mark must not call it withheld
    // or faulty.
    for (const std::string bytes : {"S S      1.250 kg\r\n", "x", ""}) {
        const auto decision = step.Reply(bytes);
        EXPECT_EQ(decision.now, bytes);
        EXPECT_FALSE(decision.mark.Faulty());
    }
    EXPECT_FALSE(step.faults.NextDue());
    EXPECT_EQ(step.Due(t0 + 1h), "");
}

TEST(OutgoingFaults, DelaysSpreadUniformlyOverTheJitterAndNeverOvertake) {
    Step step(With([](FaultSettings& s) { s.delayMs = 50; s.jitterMs = 20; }));
    double total = 0;
    int early = 0, late = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        // A second between replies is far more than the longest delay of 70 ms, so each one has
        // left before the next arrives and the measured delay is its own draw, not a wait behind
        // another.
        const TimePoint at = t0 + i * 1s;
        const auto decision = step.Reply("r" + std::to_string(i), at);
        EXPECT_EQ(decision.now, "");
        const auto due = step.faults.NextDue();
        ASSERT_TRUE(due);
        const auto delay = *due - at;
        EXPECT_EQ(decision.mark.delay, delay);
        ASSERT_GE(delay, 50ms);
        ASSERT_LE(delay, 70ms);
        total += Ms(delay);
        early += delay < 55ms;
        late += delay >= 65ms;
        // Checks both sides of the due moment: nothing a nanosecond before, the whole reply
        // exactly on it.
        EXPECT_EQ(step.Due(*due - 1ns), "");
        EXPECT_EQ(step.Due(*due), "r" + std::to_string(i));
    }
    // A uniform spread over 20 ms has a standard deviation of about 5.8 ms, so the mean of 2000
    // draws strays by about 0.13 ms; 0.6 leaves more than four times that.
    EXPECT_NEAR(total / n, 60, 0.6);
    // A quarter of the span each: 500 expected, well beyond 5 standard deviations.
    EXPECT_NEAR(early, n / 4, 110);
    EXPECT_NEAR(late, n / 4, 110);

    // Two at once: the second waits behind the first, whatever its own draw.
    std::string order;
    // An hour on is past the last reply of the loop above, sent at 1999 s, so the queue starts
    // empty. All 50 replies arrive at the same moment with separate draws of 50 to 70 ms.
    for (int i = 0; i < 50; ++i) step.Reply(std::string(1, static_cast<char>('a' + i % 26)), t0 + 1h);
    // Walks forward in 1 ms steps until nothing waits. If a reply with a short draw could overtake
    // an earlier one with a long draw, its letter would appear too soon in order.
    for (TimePoint t = t0 + 1h; step.faults.NextDue(); t += 1ms) order += step.Due(t);
    std::string expected;
    for (int i = 0; i < 50; ++i) expected += static_cast<char>('a' + i % 26);
    EXPECT_EQ(order, expected);
}

TEST(OutgoingFaults, PacedBytesLeaveOneCharacterTimeApart) {
    // A character is one start bit, the data bits, a parity bit unless parity is None, and the
    // stop bits. So 7 data bits with even parity and one stop bit make 1 + 7 + 1 + 1 = 10, and 8
    // with mark parity make 11.
    const struct {
        LineSettings line;
        unsigned bits;
    } lines[] = {
        {{9600, 8, LineSettings::Parity::None, 1}, 10}, {{9600, 7, LineSettings::Parity::Even, 1}, 10},
        {{9600, 8, LineSettings::Parity::Even, 1}, 11}, {{9600, 8, LineSettings::Parity::None, 2}, 11},
        {{1200, 7, LineSettings::Parity::Odd, 2}, 11},  {{115200, 8, LineSettings::Parity::Mark, 1}, 11},
    };
    for (const auto& row : lines) {
        EXPECT_EQ(BitsPerCharacter(row.line), row.bits) << row.line.BaudRate;
        // Integer division, so the time is cut to whole nanoseconds: 10 bits at 9600 baud give
        // 1,041,666 ns.
        EXPECT_EQ(CharacterTime(row.line), std::chrono::nanoseconds(row.bits * 1'000'000'000ull / row.line.BaudRate));
    }
    EXPECT_NEAR(Ms(CharacterTime({})), 1.041667, 1e-6);

    Step step(With([](FaultSettings& s) { s.pace = true; }));
    EXPECT_EQ(step.Reply("12345678").now, "");
    std::vector<TimePoint> times;
    std::string sent;
    // Asking for exactly the next due moment each time must release one byte per turn; the loop
    // ends when the queue is empty.
    while (const auto due = step.faults.NextDue()) {
        const std::string bytes = step.Due(*due);
        ASSERT_EQ(bytes.size(), 1u);
        sent += bytes;
        times.push_back(*due);
    }
    EXPECT_EQ(sent, "12345678");
    ASSERT_EQ(times.size(), 8u);
    // The last byte is complete 8 character times after the reply: 8.33 ms at 9600 8N1.
    EXPECT_NEAR(Ms(times.back() - t0), 8.333, 0.001);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(Ms(times[i] - times[i - 1]), 1.0417, 0.0001);

    // A late caller gets every byte that is due, a piece per string, each
    // saying whether its string began before; the next reply starts when
    // the line is free.
    step.Reply("abc", t0 + 1s);
    step.Reply("de", t0 + 1s);
    step.faults.Send({"f", Source::Unasked, false}, t0 + 1s);
    // At 1.04 ms a character, a is due after 1.04 ms, c after 3.13, e after 5.21 and f after 6.25.
    // So 1.5 ms finds a alone, and 6.3 ms finds the rest of the first string and both later ones.
    const auto pieces = step.faults.Due(t0 + 1s + 1500us);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].bytes, "a");
    EXPECT_FALSE(pieces[0].continued);
    const auto more = step.faults.Due(t0 + 1s + 6300us);
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[0].bytes, "bc");
    EXPECT_TRUE(more[0].continued);
    EXPECT_EQ(more[1].bytes, "de");
    EXPECT_FALSE(more[1].continued);
    EXPECT_EQ(more[2].bytes, "f");
    EXPECT_EQ(more[2].source, Source::Unasked);
    EXPECT_EQ(more[0].source, Source::Reply);

    step.Reply("abc", t0 + 2s);
    step.Reply("de", t0 + 2s);
    EXPECT_EQ(step.Due(t0 + 2s + 4ms), "abc");
    EXPECT_EQ(step.Due(t0 + 2s + 5ms), "d");
    // The fifth character is complete after 5.208 ms, so 5.2 ms is just too early and 5.21 ms just
    // late enough.
    EXPECT_EQ(step.Due(t0 + 2s + 5200us), "");
    EXPECT_EQ(step.Due(t0 + 2s + 5210us), "e");
}

TEST(OutgoingFaults, DropWithholdsAtItsRateAndNeverSendsLater) {
    for (const double p : {0.0, 0.05, 0.2, 0.5, 1.0}) {
        // Starts without faults and gets its settings through a second Use, because the lambda
        // given to With can't capture p.
        Step step(With([](FaultSettings&) {}));
        FaultSettings s;
        s.drop = p;
        step.faults.Use(s);
        int withheld = 0;
        // The tolerance below comes to about 159 replies at p = 0.5. At 0 and 1 the root is zero,
        // and the remaining 0.5 demands the exact count.
        const int n = 4000;
        for (int i = 0; i < n; ++i) {
            const auto decision = step.Reply("reply\r\n");
            // Without delay or pacing an intact reply is in now at once, so an empty now can only
            // mean that it was withheld.
            EXPECT_EQ(decision.mark.Withheld(), decision.now.empty());
            if (decision.mark.Withheld()) {
                EXPECT_EQ(decision.mark.withheldBy, "drop");
            }
            withheld += decision.mark.Withheld();
        }
        // Within five standard deviations of n·p.
        EXPECT_NEAR(withheld, n * p, 5 * std::sqrt(n * p * (1 - p)) + 0.5) << p;
        EXPECT_FALSE(step.faults.NextDue()) << "a withheld reply waits nowhere";
    }
}

TEST(OutgoingFaults, DropNextWithholdsExactlyThatManyThenCountsDown) {
    // The delay is there to tell a withheld reply from a waiting one: after three drops nothing is
    // queued, while the fourth reply has to wait its 10 ms.
    Step step(With([](FaultSettings& s) { s.dropNext = 3; s.delayMs = 10; }));
    for (int i = 0; i < 3; ++i) {
        const auto decision = step.Reply("r");
        EXPECT_EQ(decision.mark.withheldBy, "drop next");
        // The count is read back from the live settings, which run 2, 1, 0 as the replies are
        // withheld.
        EXPECT_EQ(step.faults.Settings().dropNext, static_cast<std::uint64_t>(2 - i));
    }
    EXPECT_FALSE(step.faults.NextDue());
    EXPECT_FALSE(step.Reply("r").mark.Withheld());
    EXPECT_EQ(step.Due(t0 + 1h), "r");
}

TEST(OutgoingFaults, GarbleDamagesOneBitWithinTheLinesDataBits) {
    const LineSettings sevenBits{9600, 7, LineSettings::Parity::Even, 1};
    for (const LineSettings line : {LineSettings{}, sevenBits}) {
        Step step(With([](FaultSettings& s) { s.garble = 1; }), 11, line);
        std::bitset<8> bitsHit;
        for (int i = 0; i < 500; ++i) {
            const std::string original = "S S      1.250 kg\r\n";
            const auto decision = step.Reply(original);
            ASSERT_EQ(decision.now.size(), original.size());
            int differing = 0;
            for (std::size_t j = 0; j < original.size(); ++j) {
                // The exclusive or leaves just the changed bits: 0x30 against 0x34 gives 0x04, a
                // single bit.
                const unsigned diff = static_cast<unsigned char>(original[j] ^ decision.now[j]);
                if (!diff) continue;
                ++differing;
                ASSERT_EQ(std::bitset<8>(diff).count(), 1u);
                bitsHit |= diff;
            }
            EXPECT_EQ(differing, 1);
            EXPECT_NE(decision.mark.damage.find("flipped"), std::string::npos) << decision.mark.damage;
        }
        // 500 replies each add one bit position, enough to meet all 7 or 8 of them.
        EXPECT_EQ(bitsHit.count(), line.DataBits) << "every bit of a character, none beyond";
    }
}

TEST(OutgoingFaults, AGarbledToledoFrameAlwaysFailsItsChecksum) {
    ASSERT_TRUE(ChecksumHolds(ToledoFrame));
    // Seven data bits are essential here. Flipping one of bits 0 to 6 shifts the sum by 1 to 64,
    // never a multiple of 128, so the check must fail; flipping bit 7 would shift it by 128 and go
    // unnoticed.
    Step step(With([](FaultSettings& s) { s.garble = 1; }), 3, {9600, 7, LineSettings::Parity::Even, 1});
    int wrongChecksums = 0;
    for (int i = 0; i < 400; ++i) {
        // The last field is true, where Step::Reply passes false; here damage to the checksum
        // itself is expected besides flipped bits.
        const auto decision = step.faults.Send({ToledoFrame, Source::Unasked, true}, t0);
        ASSERT_EQ(decision.now.size(), ToledoFrame.size());
        EXPECT_FALSE(ChecksumHolds(decision.now)) << decision.mark.damage;
        // Matches when the description begins with the word. In that case the first 17 bytes must
        // be intact, the damage being in the 18th alone, and the new byte must still fit seven
        // bits.
        if (decision.mark.damage.rfind("checksum", 0) == 0) {
            ++wrongChecksums;
            EXPECT_EQ(decision.now.substr(0, 17), ToledoFrame.substr(0, 17));
            EXPECT_EQ(static_cast<unsigned char>(decision.now.back()) & 0x80u, 0u);
        }
    }
    // About half spoil the checksum itself, the rest a bit.
    EXPECT_NEAR(wrongChecksums, 200, 60);
}

TEST(OutgoingFaults, TruncateSendsAShorterBeginning) {
    Step step(With([](FaultSettings& s) { s.truncate = 1; }));
    // Indexed by the length sent. The cuts run from 1 to 17 bytes, so entries 0 and 18 stay at
    // zero.
    std::vector<int> kept(ToledoFrame.size() + 1);
    for (int i = 0; i < 1000; ++i) {
        const auto decision = step.Reply(ToledoFrame);
        ASSERT_GE(decision.now.size(), 1u);
        ASSERT_LT(decision.now.size(), ToledoFrame.size());
        EXPECT_EQ(ToledoFrame.compare(0, decision.now.size(), decision.now), 0);
        EXPECT_EQ(decision.mark.cutAfter, decision.now.size());
        ++kept[decision.now.size()];
    }
    for (std::size_t k = 1; k < ToledoFrame.size(); ++k) EXPECT_GT(kept[k], 0) << "cut after byte " << k;
    // A single byte can't be cut short and still be sent.
    EXPECT_EQ(step.Reply("x").now, "x");
}

TEST(OutgoingFaults, TheSameSeedGivesTheSameFaultsWhateverTheUnaskedOutputBetween) {
    const FaultSettings s = With([](FaultSettings& f) {
        f.drop = 0.3;
        f.garble = 0.3;
        f.truncate = 0.3;
        f.delayMs = 5;
        f.jitterMs = 50;
    });
    // Returns the text of every reply's mark, which names delay, damage, cut and withholding, so
    // comparing two runs compares what was done to each of their 200 replies.
    const auto run = [&](std::uint64_t seed, bool streamBetween) {
        Step step(s, seed);
        std::vector<std::string> marks;
        for (int i = 0; i < 200; ++i) {
            // These strings meet the same fault settings. The replies' marks can match with and
            // without them only if unasked output uses up none of the draws meant for replies.
            if (streamBetween) step.faults.Send({"frame", Source::Unasked, false}, t0);
            marks.push_back(step.Reply("reply " + std::to_string(i)).mark.Text());
        }
        return marks;
    };
    EXPECT_EQ(run(42, false), run(42, false));
    EXPECT_EQ(run(42, false), run(42, true));
    EXPECT_NE(run(42, false), run(43, false));
    EXPECT_EQ(SeededRandom(99).Seed(), 99u);
}

TEST(OutgoingFaults, NothingWaitingGoesOutAfterCancel) {
    Step step(With([](FaultSettings& s) { s.delayMs = 100; s.pace = true; }));
    step.Reply("late reply");
    step.faults.Garbage(10, t0);
    // The first byte is due after 100 ms plus one character time, 101.04 ms, and the second after
    // 102.08 ms, so 102 ms lies between them. The rest of the reply and the garbage still wait
    // when Cancel comes.
    EXPECT_EQ(step.Due(t0 + 102ms).size(), 1u) << "its first byte, paced";
    step.faults.Cancel();
    EXPECT_FALSE(step.faults.NextDue());
    EXPECT_EQ(step.Due(t0 + 1h), "");
    EXPECT_EQ(step.faults.QueuedBytes(), 0u);
}

TEST(OutgoingFaults, AFloodAgainstALongDelayIsWithheldBeyondTheBacklog) {
    // Ten minutes of delay keep every accepted reply in the queue while the flood runs, so nothing
    // drains between sends.
    Step step(With([](FaultSettings& s) { s.delayMs = 600000; }));
    const std::string big(64 * 1024, 'x');
    std::size_t queued = 0;
    int withheld = 0;
    for (int i = 0; i < 40; ++i) {
        const auto decision = step.Reply(big);
        if (decision.mark.withheldBy == "backlog") ++withheld;
        else
            queued += big.size();
    }
    EXPECT_EQ(queued, OutgoingFaults::MostQueuedBytes);
    EXPECT_EQ(step.faults.QueuedBytes(), queued);
    // Sixteen replies of 64 KiB make 1 MiB, which fills the backlog exactly; the other 24 are
    // withheld.
    EXPECT_EQ(withheld, 40 - 16);
    EXPECT_EQ(step.Due(t0 + 1h).size(), queued);
    EXPECT_EQ(step.faults.QueuedBytes(), 0u);
}

TEST(OutgoingFaults, GarbageIsRandomBytesOfTheLinesWidthBehindWhatWaits) {
    Step perfect({});
    // Garbage goes through the queue even when no fault is set: now stays empty and the bytes are
    // due at once, so the caller has to fetch them with Due.
    EXPECT_EQ(perfect.faults.Garbage(3, t0).now, "");
    EXPECT_EQ(perfect.faults.NextDue(), t0);
    EXPECT_EQ(perfect.Due(t0).size(), 3u);

    Step step(With([](FaultSettings& s) { s.delayMs = 5; }), 5, {9600, 7, LineSettings::Parity::Even, 1});
    step.Reply("first");
    const auto garbage = step.faults.Garbage(4096, t0);
    EXPECT_EQ(garbage.now, "");
    const std::string out = step.Due(t0 + 5ms);
    ASSERT_EQ(out.size(), 5u + 4096u);
    EXPECT_EQ(out.substr(0, 5), "first");
    std::bitset<256> seen;
    for (const char c : out.substr(5)) {
        EXPECT_EQ(static_cast<unsigned char>(c) & 0x80u, 0u);
        seen.set(static_cast<unsigned char>(c));
    }
    // 4096 bytes over 128 possible values is about 32 of each, so a missing value would point to a
    // skewed source.
    EXPECT_EQ(seen.count(), 128u);
}

TEST(FaultMarks, SayWhatWasDone) {
    FaultMark mark;
    // The length alone is no fault; Text uses it for the "of 18 bytes" after a cut.
    mark.length = 18;
    EXPECT_FALSE(mark.Faulty());
    // 57.25 ms is shown with one decimal, as 57.2.
    mark.delay = 57'250us;
    mark.damage = "bit 2 of byte 5 flipped (0x30 to 0x34)";
    mark.cutAfter = 3;
    EXPECT_EQ(mark.Text(), "delayed 57.2 ms; bit 2 of byte 5 flipped (0x30 to 0x34); cut after 3 of 18 bytes");
    FaultMark dropped;
    dropped.withheldBy = "drop";
    EXPECT_TRUE(dropped.Faulty());
    EXPECT_EQ(dropped.Text(), "withheld (drop)");
}

}  // namespace
