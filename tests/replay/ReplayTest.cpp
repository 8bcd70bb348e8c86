// A recorded scale played back: which reply each request gets, when, and
// what a request nobody recorded gets.
#include "MatchRules.h"
#include "ReplayProtocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Direction = RecordedChunk::Direction;
using Clock = Scale::Clock;
using std::chrono::milliseconds;

// Takes milliseconds and stores a thousand times as many, so Rx(101, ...) is stamped 101000.
RecordedChunk Rx(std::int64_t ms, std::string bytes) { return {Direction::Rx, ms * 1000, std::move(bytes)}; }
RecordedChunk Tx(std::int64_t ms, std::string bytes) { return {Direction::Tx, ms * 1000, std::move(bytes)}; }

// One replay over `chunks`, its clock started, and what it has told of unmatched requests.
struct Replay {
    // The callback below keeps this object's address, so a Replay has to stay where it was built.
    // Each test names one as a local and leaves it there.
    explicit Replay(std::vector<RecordedChunk> chunks, ReplaySettings settings = {},
                    std::optional<std::string> unmatchedAnswer = std::nullopt) {
        Recording recording;
        recording.chunks = std::move(chunks);
        recording.unmatched = std::move(unmatchedAnswer);
        protocol = std::make_unique<ReplayProtocol>(std::make_shared<const ReplayScript>(recording, settings.rules),
                                                    settings, LineSettings{},
                                                    [this](const std::string& bytes) { unmatched.push_back(bytes); });
        protocol->UseLine({});
        start = Clock::now();
    }
    // Time is passed in, not waited for: the protocol is told that the moment is `at` after the
    // start, so a test can step through seconds without sleeping.
    std::string Ask(const std::string& request, milliseconds at = milliseconds(0)) {
        return protocol->Reply(request, scale, start + at);
    }
    std::string Due(milliseconds at) { return protocol->Due(scale, start + at); }
    std::optional<milliseconds> NextDue() const {
        const auto next = protocol->NextDue(scale, start);
        if (!next) return std::nullopt;
        // Rounding to the nearest millisecond absorbs the fraction of one that may lie between the
        // protocol's own start and `start`: 9.99 ms still compares equal to 10.
        return std::chrono::round<milliseconds>(*next - start);
    }

    Scale scale;
    std::unique_ptr<ReplayProtocol> protocol;
    Clock::time_point start;
    std::vector<std::string> unmatched;
};

TEST(Replay, ARequestInPiecesGetsItsReplyAtItsRecordedDelay) {
    // The first request ends with the piece at 101, where its reply also stands, so its delay is
    // 0. The second is sent at 200 and answered at 220 and 230, which gives delays of 20 and 30
    // ms.
    Replay replay({Rx(100, "$"), Rx(101, "\r"), Tx(101, "012.345\r"), Rx(200, "W\r"), Tx(220, "1.5"),
                   Tx(230, "00\r")});
    EXPECT_EQ(replay.Ask("$"), "");
    // Within a millisecond of the request: with the request's answer.
    EXPECT_EQ(replay.Ask("\r"), "012.345\r");
    // The delays count from the moment of this asking, not from the recording's clock: 1000 + 20
    // is the first due time, 1000 + 30 the second.
    EXPECT_EQ(replay.Ask("W\r", milliseconds(1000)), "");
    EXPECT_EQ(replay.NextDue(), milliseconds(1020));
    EXPECT_EQ(replay.Due(milliseconds(1019)), "");
    EXPECT_EQ(replay.Due(milliseconds(1020)), "1.5");
    EXPECT_EQ(replay.NextDue(), milliseconds(1030));
    EXPECT_EQ(replay.Due(milliseconds(1030)), "00\r");
    EXPECT_FALSE(replay.NextDue());
    EXPECT_TRUE(replay.unmatched.empty());
}

TEST(Replay, AskingAgainWithoutAnAnswerIsARequestOfItsOwn) {
    // Pieces 40 ms apart are one request; 60 ms apart, two (the first unanswered).
    Replay replay({Rx(0, "W"), Rx(40, "\r"), Tx(45, "1\r"), Rx(100, "X\r"), Rx(160, "W\r"), Tx(160, "2\r")});
    EXPECT_EQ(replay.Ask("W\r"), "");
    // The request was complete at 40 and answered at 45, so 5 ms are owed, counted from its last
    // piece and not from its first.
    EXPECT_EQ(replay.Due(milliseconds(5)), "1\r");
    // This is the second W on record, at 160, with its answer in the same millisecond. It comes at
    // once and differs from the first W's answer.
    EXPECT_EQ(replay.Ask("W\r", milliseconds(10)), "2\r");
    // X is on record without an answer, so silence is the right reply and nothing is told as
    // unmatched.
    EXPECT_EQ(replay.Ask("X\r", milliseconds(20)), "");
    EXPECT_TRUE(replay.unmatched.empty());
}

TEST(Replay, TimingScalesOrDropsTheDelays) {
    const std::vector<RecordedChunk> chunks = {Rx(0, "W\r"), Tx(40, "1\r"), Tx(60, "2\r")};
    // The recorded delays of 40 and 60 ms are multiplied by `timing`: 40 * 0.5 is 20 and 40 * 2 is
    // 80. With 0 both pieces come joined from Ask itself and nothing is left to fall due.
    const struct {
        double timing;
        const char* atOnce;
        std::optional<milliseconds> first;
    } cases[] = {{1.0, "", milliseconds(40)}, {0.5, "", milliseconds(20)}, {2.0, "", milliseconds(80)},
                 {0.0, "1\r2\r", std::nullopt}};
    for (const auto& c : cases) {
        ReplaySettings settings;
        settings.timing = c.timing;
        Replay replay(chunks, settings);
        EXPECT_EQ(replay.Ask("W\r"), c.atOnce) << c.timing;
        EXPECT_EQ(replay.NextDue(), c.first) << c.timing;
    }
}

TEST(Replay, RepliesToOneRequestPlayInOrderThenTheLastOrAllAgain) {
    // S is recorded three times, with "1", "2" and silence. Last then stays at the third, silent
    // answer, while Cycle goes back to "1" on the fourth asking.
    const std::vector<RecordedChunk> chunks = {Rx(0, "S\r"), Tx(0, "1\r"), Rx(10, "T\r"), Tx(10, "T\r"),
                                               Rx(20, "S\r"), Tx(20, "2\r"), Rx(30, "S\r")};
    // The third S got nothing: so does the third now.
    const struct {
        ReplaySettings::Repeat repeat;
        std::vector<std::string> replies;
    } cases[] = {{ReplaySettings::Repeat::Last, {"1\r", "2\r", "", "", ""}},
                 {ReplaySettings::Repeat::Cycle, {"1\r", "2\r", "", "1\r", "2\r"}}};
    for (const auto& c : cases) {
        ReplaySettings settings;
        settings.repeat = c.repeat;
        Replay replay(chunks, settings);
        for (const std::string& reply : c.replies) EXPECT_EQ(replay.Ask("S\r"), reply);
        // T keeps its own place in the recording: five askings of S before it haven't used up its
        // reply. The reply equals the request here, so an echo has to work too.
        EXPECT_EQ(replay.Ask("T\r"), "T\r");
    }
}

TEST(Replay, AnUnmatchedRequestIsToldAndGetsWhatTheFileSays) {
    for (const std::optional<std::string>& answer : {std::optional<std::string>(), std::optional<std::string>("ES\r\n")}) {
        Replay replay({Rx(0, "S\r\n"), Tx(0, "S S 1\r\n")}, {}, answer);
        // A wrong request before a right one, in one read.
        EXPECT_EQ(replay.Ask("X\r\nS\r\n"), answer.value_or("") + "S S 1\r\n");
        // A request that may still become one waits for its end.
        EXPECT_EQ(replay.Ask("S"), "");
        // "S" alone still begins the recorded "S\r\n", so it was held. With Q it becomes "SQ",
        // which begins nothing recorded, and the joined bytes are told as one unmatched request.
        EXPECT_EQ(replay.Ask("Q"), answer.value_or(""));
        EXPECT_EQ(replay.unmatched, (std::vector<std::string>{"X\r\n", "SQ"}));
    }
}

TEST(Replay, RulesLetCountersChecksumsAndBlanksDiffer) {
    // Counter positions count from 1: counter=2:2 ignores two characters from the second on, the
    // 07 and 13 of "#07W" and "#13W". A plain checksum is the one character before the line end,
    // and checksum=2 covers the last two. In the last case blanks go first, so "A 1B" becomes
    // "A1B" and its second character is the counter.
    const struct {
        const char* rules;
        const char* recorded;
        const char* asked;
        bool matches;
    } cases[] = {
        {"exact", "S\r", "S\r", true},
        {"exact", "S\r", "S \r", false},
        {"whitespace", "S\r", " S\t\r", true},
        {"whitespace", "S 1\r", "S1\r", true},
        {"checksum", "W5A\r\n", "W5B\r\n", true},
        {"checksum", "W5A\r\n", "W6A\r\n", false},
        {"checksum=2", "W5AB", "W5XY", true},
        {"counter=2:2", "#07W\r", "#13W\r", true},
        {"counter=2:2", "#07W\r", "#13X\r", false},
        {"counter=1,checksum", "7W9\r", "8W0\r", true},
        {"whitespace,counter=2", "A 1B\r", "A2B\r", true},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto rules = ParseMatchRules(c.rules, error);
        // Has to stop the test here, because the rules are dereferenced just below.
        ASSERT_TRUE(rules) << c.rules << ": " << error;
        ReplaySettings settings;
        settings.rules = *rules;
        Replay replay({Rx(0, c.recorded), Tx(0, "yes")}, settings);
        EXPECT_EQ(replay.Ask(c.asked), c.matches ? "yes" : "") << c.rules << " " << c.asked;
        // An empty reply alone could also mean that the request is still being waited for. The
        // unmatched list tells the two apart: a mismatch has to be reported.
        EXPECT_EQ(replay.unmatched.empty(), c.matches) << c.rules << " " << c.asked;
    }
}

TEST(MatchRules, RefusesWhatIsNoRule) {
    // Covers empty text, exact joined with another rule, numbers that are zero, absent, too large
    // or not digits, an unknown word, and a comma or colon with nothing after it.
    for (const char* text : {"", "exact,whitespace", "checksum=0", "counter", "counter=0", "counter=1:", "spaces",
                             "whitespace,", "checksum=5000", "counter=x:1"}) {
        std::string error;
        EXPECT_FALSE(ParseMatchRules(text, error)) << text;
        EXPECT_NE(error.find("none of exact, whitespace"), std::string::npos) << error;
    }
}

TEST(Replay, TheUnaskedOutputPlaysOnItsTimesUntilARequestComes) {
    const std::vector<RecordedChunk> chunks = {Tx(10, "a"), Tx(20, "b"), Tx(30, "c"), Rx(500, "S\r"), Tx(510, "1\r")};
    for (const bool loop : {false, true}) {
        ReplaySettings settings;
        settings.loop = loop;
        Replay replay(chunks, settings);
        EXPECT_EQ(replay.NextDue(), milliseconds(10));
        // At 15 ms "b" isn't due yet. At 30 ms both "b" and "c" are, and they come joined in one
        // string.
        EXPECT_EQ(replay.Due(milliseconds(15)), "a");
        EXPECT_EQ(replay.Due(milliseconds(30)), "bc");
        // One round: the stream's 20 ms and one gap of 10 more.
        EXPECT_EQ(replay.NextDue(), loop ? std::optional(milliseconds(40)) : std::nullopt);
        // The second round starts at 40 with "a" and puts "b" at 50, so both have fallen due by
        // now.
        EXPECT_EQ(replay.Due(milliseconds(50)), loop ? "ab" : "");
        // The request comes before the "c" that the loop would send at 60. Its reply is due 10 ms
        // later, at 65, and the call at 200 returns that reply without a trailing "c".
        EXPECT_EQ(replay.Ask("S\r", milliseconds(55)), "");
        EXPECT_EQ(replay.Due(milliseconds(200)), "1\r");
        EXPECT_FALSE(replay.NextDue());
    }
}

TEST(Replay, ANewRequestEndsWhatThePreviousReplyStillOwed) {
    // The answer to @ comes 10 ms after it, so asking at 150 makes it due at 160. "S 2" and "S 3"
    // would have been due at 200 and 300, and are dropped.
    Replay replay({Rx(0, "SIR\r"), Tx(100, "S 1\r"), Tx(200, "S 2\r"), Tx(300, "S 3\r"), Rx(310, "@\r"), Tx(320, "@\r")});
    EXPECT_EQ(replay.Ask("SIR\r"), "");
    EXPECT_EQ(replay.Due(milliseconds(100)), "S 1\r");
    EXPECT_EQ(replay.Ask("@\r", milliseconds(150)), "");
    EXPECT_EQ(replay.Due(milliseconds(400)), "@\r");
    EXPECT_FALSE(replay.NextDue());
}

TEST(Replay, EveryByteValueMatchesAndPlays) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string reversed(all.rbegin(), all.rend());
    Replay replay({Rx(0, all), Tx(0, reversed)});
    // The first 100 bytes are a beginning of the recorded request, so they are held without a
    // reply. Zero, CR and LF are among them and mustn't end the request early.
    EXPECT_EQ(replay.Ask(all.substr(0, 100)), "");
    EXPECT_EQ(replay.Ask(all.substr(100)), reversed);
    EXPECT_TRUE(replay.unmatched.empty());
}

}  // namespace
