// The fault commands as standard input, PUT /faults and --set give them:
// each valid one sets exactly its fields, every invalid one is refused whole
// with a reason.
#include "FaultCommand.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Checks three ways of writing fault settings, as a command line, as JSON fields and as a name
// with a value, against the settings they produce. Each way ends in a FaultChange, which AppliedTo
// lays over a FaultSettings; comparing the results shows that the ways agree. A parser that
// refuses comes back empty with a reason in the error string, while ApplyFaultSetting returns its
// reason. This helper applies a command to default settings, and gives back plain defaults on a
// failed parse so that an empty result is never dereferenced.
FaultSettings AfterCommand(const char* line) {
    std::string error;
    const auto command = ParseFaultCommand(line, error);
    EXPECT_TRUE(command) << line << ": " << error;
    if (!command) return {};
    EXPECT_EQ(command->kind, FaultCommand::Kind::Change) << line;
    return command->change.AppliedTo({});
}

TEST(FaultCommands, EachSetsItsSettings) {
    FaultSettings delay;
    delay.delayMs = 50;
    delay.jitterMs = 10;
    EXPECT_EQ(AfterCommand("delay 50 10"), delay);
    // The second number may be left out and then counts as 0. A tab between words and spaces at
    // either end are accepted too.
    delay.jitterMs = 0;
    EXPECT_EQ(AfterCommand("  delay\t50 "), delay);

    // Each expected value starts from the defaults and sets only what the command names, so a
    // command that touches another field fails the comparison. The last row is the top of the
    // delay range: 600000 passes here and 600001 is refused further down.
    const struct {
        const char* line;
        FaultSettings expected;
    } rows[] = {
        {"pace on", [] { FaultSettings s; s.pace = true; return s; }()},
        {"drop 0.2", [] { FaultSettings s; s.drop = 0.2; return s; }()},
        {"drop 1", [] { FaultSettings s; s.drop = 1; return s; }()},
        {"drop next 3", [] { FaultSettings s; s.dropNext = 3; return s; }()},
        {"garble .5", [] { FaultSettings s; s.garble = 0.5; return s; }()},
        {"truncate 0.1", [] { FaultSettings s; s.truncate = 0.1; return s; }()},
        {"noise 2", [] { FaultSettings s; s.noiseDivisions = 2; return s; }()},
        {"delay 600000 600000", [] { FaultSettings s; s.delayMs = s.jitterMs = 600000; return s; }()},
    };
    for (const auto& row : rows) EXPECT_EQ(AfterCommand(row.line), row.expected) << row.line;

    // A change leaves what it doesn't name alone.
    FaultSettings before;
    // These differ from the defaults on purpose: over default settings, a command that reset the
    // other fields would go unnoticed.
    before.drop = 0.5;
    before.pace = true;
    std::string error;
    const FaultSettings after = ParseFaultCommand("delay 5", error)->change.AppliedTo(before);
    EXPECT_EQ(after.drop, 0.5);
    EXPECT_TRUE(after.pace);
    EXPECT_EQ(after.delayMs, 5);
}

TEST(FaultCommands, EventsCarryWhatTheyNeed) {
    std::string error;
    const auto garbage = ParseFaultCommand("garbage 16", error);
    ASSERT_TRUE(garbage);
    EXPECT_EQ(garbage->kind, FaultCommand::Kind::Garbage);
    EXPECT_EQ(garbage->count, 16u);

    const auto unplug = ParseFaultCommand("unplug 1.5", error);
    ASSERT_TRUE(unplug);
    EXPECT_EQ(unplug->kind, FaultCommand::Kind::Unplug);
    EXPECT_EQ(unplug->seconds, 1.5);
    // unplug alone is valid and leaves seconds empty. As unplug 0 is refused, 0 never has to stand
    // for a missing time.
    EXPECT_FALSE(ParseFaultCommand("unplug", error)->seconds);

    EXPECT_EQ(ParseFaultCommand("plug", error)->kind, FaultCommand::Kind::Plug);
    EXPECT_EQ(ParseFaultCommand("power off", error)->kind, FaultCommand::Kind::PowerOff);
    EXPECT_EQ(ParseFaultCommand("power on", error)->kind, FaultCommand::Kind::PowerOn);
    EXPECT_EQ(ParseFaultCommand("faults clear", error)->kind, FaultCommand::Kind::Clear);
}

TEST(FaultCommands, InvalidOnesAreRefusedWithAReason) {
    // The C library's strtod would read nan, inf, 0x10 and 1e-3, so the parser has to be stricter
    // than that. The 23-digit garbage count is too large for 64 bits and must be refused, not
    // wrapped into range.
    const char* refused[] = {
        "delay", "delay -5", "delay 5 -1", "delay 5 1 2", "delay 600001", "delay 1.5", "delay nan", "delay 0x10",
        "pace", "pace yes", "pace on off", "drop", "drop 1.01", "drop -0.1", "drop nan", "drop inf", "drop 1e-3",
        "drop 0.5 0.5", "drop next", "drop next -1", "drop next 1000001", "drop next 1.5", "drop next 3 4",
        "garble 2", "truncate x", "noise -1", "noise 1001", "noise 0.5", "garbage", "garbage 0", "garbage 65537",
        "garbage 99999999999999999999999", "unplug 0", "unplug -1", "unplug nan", "unplug 86401", "unplug 1 2",
        "plug now", "power", "power up", "faults", "faults reset", "drop ..", "drop .", "", "load 1",
    };
    for (const char* line : refused) {
        // Fresh for each line, so a reason left by the line before can't pass for this one's.
        std::string error;
        EXPECT_FALSE(ParseFaultCommand(line, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(FaultCommands, WordsAreToldFromTheScalesOwn) {
    for (const char* word : {"delay", "pace", "drop", "garble", "truncate", "noise", "garbage", "unplug", "plug",
                             "power", "faults"})
        EXPECT_TRUE(IsFaultCommand(word)) << word;
    // The match is case-sensitive, so Delay is not a fault command, and neither is the empty word.
    for (const char* word : {"load", "tare", "zero", "status", "", "Delay"}) EXPECT_FALSE(IsFaultCommand(word)) << word;
}

TEST(FaultFields, AnObjectSetsItsFieldsAllOrNothing) {
    std::string error;
    const auto change = ParseFaultFields(
        nlohmann::json::parse(R"({"delay_ms": 50, "jitter_ms": 10, "pace": true, "drop": 0.25, "garble": 0,
                                  "truncate": 1, "noise_d": 3, "drop_next": 2})"),
        error);
    ASSERT_TRUE(change) << error;
    // garble is left unset here though the JSON gives it as 0: the two compare equal because 0 is
    // its default.
    FaultSettings expected;
    expected.delayMs = 50;
    expected.jitterMs = 10;
    expected.pace = true;
    expected.drop = 0.25;
    expected.truncate = 1;
    expected.noiseDivisions = 3;
    expected.dropNext = 2;
    EXPECT_EQ(change->AppliedTo({}), expected);
    // What GET /state shows can be put back.
    EXPECT_EQ(ParseFaultFields(FaultFields(expected), error)->AppliedTo({}), expected);

    // Values aren't converted between JSON types: "50" is no number and 1 is no boolean.
    // 18446744073709551615 is 2^64 - 1, which would become -1 if forced into a signed 64-bit
    // integer. The object with drop 0.5 and garble 2 has a good field before the bad one and is
    // still refused whole.
    const char* refused[] = {
        R"({"delay_ms": -1})",  R"({"delay_ms": 1.5})",  R"({"delay_ms": "50"})", R"({"delay_ms": 600001})",
        R"({"drop": 1.5})",     R"({"drop": -0.5})",     R"({"drop": "0.5"})",    R"({"drop": null})",
        R"({"pace": 1})",       R"({"pace": "on"})",     R"({"noise_d": 1001})",  R"({"drop_next": -3})",
        R"({"delay_ms": 1e300})", R"({"delay_ms": 18446744073709551615})", R"({"delay": 5})",
        R"({"drop": 0.5, "garble": 2})", R"([1])",      R"(5)",
    };
    for (const char* body : refused) {
        std::string why;
        EXPECT_FALSE(ParseFaultFields(nlohmann::json::parse(body), why)) << body;
        EXPECT_FALSE(why.empty()) << body;
    }
    // Built in code rather than parsed: signed integers and a NaN.
    EXPECT_TRUE(ParseFaultFields({{"delay_ms", 50}}, error));
    // nlohmann::json stores a non-negative integer from parsed text as unsigned but a plain int as
    // signed, so values built in code must be range-checked in that form too.
    EXPECT_FALSE(ParseFaultFields({{"delay_ms", -50}}, error));
    // JSON text can't spell a NaN. Every ordered comparison with one is false, so a check for
    // below 0 or above 1 alone would let it by.
    EXPECT_FALSE(ParseFaultFields({{"drop", std::numeric_limits<double>::quiet_NaN()}}, error));
}

TEST(FaultFields, UnplugTakesSecondsOrNothing) {
    std::string error;
    EXPECT_EQ(ParseUnplugBody(nlohmann::json::parse(R"({"seconds": 1.5})"), error)->seconds, 1.5);
    EXPECT_FALSE(ParseUnplugBody(nlohmann::json::object(), error)->seconds);
    // A misspelt key is refused, not ignored; otherwise {"secs": 1} would pass for an unplug
    // without a time.
    for (const char* body : {R"({"seconds": 0})", R"({"seconds": -2})", R"({"seconds": "1"})", R"({"seconds": 1e9})",
                             R"({"secs": 1})", R"([])"}) {
        std::string why;
        EXPECT_FALSE(ParseUnplugBody(nlohmann::json::parse(body), why)) << body;
        EXPECT_FALSE(why.empty()) << body;
    }
}

TEST(FaultSettingNames, SetTheSameFieldsAsTheOtherNames) {
    FaultChange change;
    // Only the first row spells out std::pair; the others take its type, a pair of const char*,
    // whatever the length of their text.
    for (const auto& [name, value] : {std::pair{"delay-ms", "50"}, {"jitter-ms", "10"}, {"pace", "on"},
                                      {"drop", "0.25"}, {"garble", "0.5"}, {"truncate", "1"}, {"noise-d", "3"},
                                      {"drop-next", "2"}}) {
        // The result has three forms: empty when the name is no fault setting, an empty string
        // when the value was taken, and otherwise the reason for refusal. Successive calls add to
        // the same change.
        const auto result = ApplyFaultSetting(name, value, change);
        ASSERT_TRUE(result) << name;
        EXPECT_EQ(*result, "") << name;
    }
    std::string error;
    EXPECT_EQ(change.AppliedTo({}),
              ParseFaultFields(nlohmann::json::parse(R"({"delay_ms": 50, "jitter_ms": 10, "pace": true, "drop": 0.25,
                                   "garble": 0.5, "truncate": 1, "noise_d": 3, "drop_next": 2})"),
                               error)
                  ->AppliedTo({}));

    FaultChange untouched;
    EXPECT_FALSE(ApplyFaultSetting("settle-ms", "5", untouched)) << "not a fault setting: the caller's own";
    const auto refused = ApplyFaultSetting("drop", "2", untouched);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("probability"), std::string::npos);
    // Neither the unknown name nor the refused value may have left anything in the change, so
    // applying it to the defaults gives the defaults.
    EXPECT_EQ(untouched.AppliedTo({}), FaultSettings{});
    EXPECT_NE(FaultSettingsTable().find("delay-ms=0"), std::string::npos);
}

}  // namespace
