// The scale's options on the command line: what they set and what they refuse.
#include "DialogSettingRows.h"
#include "MassText.h"
#include "Options.h"
#include "ProtocolNames.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// An empty status means the options were accepted and the run would go on; a value is the exit
// status of a refusal.
struct Parsed {
    std::optional<int> status;
    Options options;
    std::string err;
};

Parsed Parse(std::vector<const char*> args) {
    // The program's name fills argv[0], and --virtual spares each case from naming a port. The
    // arguments are plain pointers, so the strings behind them must live until ParseOptions
    // returns.
    args.insert(args.begin(), {"simbalanza-cli", "--virtual"});
    Parsed parsed;
    std::ostringstream out, err;
    parsed.status = ParseOptions(static_cast<int>(args.size()), args.data(), parsed.options, out, err);
    parsed.err = err.str();
    return parsed;
}

TEST(ScaleOptions, SetTheUnitCapacityAndDivision) {
    // A Division is a digit and a count of decimals: 0.005 is 5 times 10^-3 and so {5, 3},
    // 0.000002 is {2, 6}, and a whole 2 is {2, 0}. The first case gives no options and so pins the
    // defaults: 15 kg by 0.001 kg.
    const struct {
        std::vector<const char*> args;
        Unit unit;
        const char* capacity;
        Division division;
    } cases[] = {
        {{}, Unit::kg, "15", {1, 3}},
        {{"--unit", "lb", "--capacity", "30", "--division", "0.01"}, Unit::lb, "30", {1, 2}},
        {{"--unit", "lb", "--capacity", "30", "--division", "0.005"}, Unit::lb, "30", {5, 3}},
        {{"--unit", "g", "--capacity", "600", "--division", "0.1"}, Unit::g, "600", {1, 1}},
        {{"--unit", "oz", "--capacity", "0.5", "--division", "0.000002"}, Unit::oz, "0.5", {2, 6}},
        {{"--capacity", "150", "--division", "2", "--protocol", "sma"}, Unit::kg, "150", {2, 0}},
        {{"--unit", "gn", "--capacity", "1882", "--division", "0.02"}, Unit::gn, "1882", {2, 2}},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.args);
        // ASSERT ends the test here, because options from a refused command line would make the
        // checks below meaningless; the message shows why it was refused.
        ASSERT_FALSE(parsed.status) << parsed.err;
        const ScaleSettings& s = parsed.options.scale;
        EXPECT_EQ(s.unit, c.unit);
        // The expected capacity is parsed in the case's own unit, so 30 with lb must come out as
        // thirty pounds and not as thirty kilograms.
        EXPECT_EQ(s.capacity, *ParseMass(c.capacity, c.unit));
        EXPECT_EQ(s.division, c.division) << c.capacity;
        EXPECT_FALSE(s.pieceWeight);
    }
    // A piece weight, in the unit, makes it a counting scale.
    const Parsed counting = Parse({"--unit", "g", "--capacity", "3200", "--piece-weight", "0.81"});
    ASSERT_FALSE(counting.status) << counting.err;
    // Comparing the optional with a mass also fails when no piece weight was set at all.
    EXPECT_EQ(counting.options.scale.pieceWeight, *ParseMass("0.81", Unit::g));
}

TEST(ScaleOptions, RefuseWhatMakesNoScaleInOneLine) {
    // Several cases sit just past a limit. As divisions, 30 is 3 times 10 and 0.03 is 3 times
    // 10^-2, so both have a wrong digit; 10000 is 10^4 and 0.0000001 is 10^-7, one power beyond
    // either end of the range. A piece weight of 15.001 is just over the default capacity of 15
    // kg. The values holding a control character or a line break check that the message still fits
    // on one line.
    const struct {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"--unit", "st"}, "--unit: st is none of kg, g, lb, oz, gn"},
        {{"--unit", "KG"}, "--unit: KG is none of"},
        {{"--capacity", "0"}, "--capacity: 0 is not a weight above 0 and at most a million (in kg)"},
        {{"--capacity", "-3"}, "--capacity: -3 is not a weight above 0"},
        {{"--capacity", "30lb"}, "--capacity: 30lb is not"},
        {{"--unit", "lb", "--capacity", "3000000"}, "--capacity: 3000000 is not"},
        {{"--capacity", "2000000"}, "--capacity: 2000000 is not"},
        {{"--division", "0.03"}, "--division: 0.03 is not 1, 2 or 5 times 10^n, n from -6 to 3 (in kg)"},
        {{"--division", "30"}, "--division: 30 is not"},
        {{"--division", "10000"}, "--division: 10000 is not"},
        {{"--division", "0.0000001"}, "--division: 0.0000001 is not"},
        {{"--division", "0"}, "--division: 0 is not"},
        {{"--division", ".5"}, "--division: .5 is not"},
        {{"--division", "1."}, "--division: 1. is not"},
        {{"--division", "0.5\x01"}, "--division: 0.5<SOH> is not"},
        {{"--unit"}, "--unit: takes one value, kg, g, lb, oz or gn"},
        {{"--piece-weight", "0"}, "--piece-weight: 0 is not a weight above 0 and at most the capacity (in kg)"},
        {{"--piece-weight", "15.001"}, "--piece-weight: 15.001 is not a weight above 0"},
        {{"--piece-weight", "0.5 g"}, "--piece-weight: 0.5 g is not a weight above 0"},
        {{"--piece-weight", "-1"}, "--piece-weight: -1 is not"},
        {{"--division", "0.01", "--division", "0.02"}, "--division: takes one value"},
        {{"--set", "foo=1"}, "--set: no setting foo; the settings are overload-d, underload-d,"},
        {{"--set", "settle-ms"}, "--set: settle-ms takes a whole number"},
        {{"--set", "settle-ms=-1"}, "--set: settle-ms takes a whole number"},
        {{"--set", "settle-ms=1.5"}, "--set: settle-ms takes a whole number"},
        {{"--set", "toledo-interval-ms=5"}, "--set: toledo-interval-ms takes a whole number of at least 10"},
        {{"--set", "toledo-checksum=yes"}, "--set: toledo-checksum takes on or off"},
        {{"--set", "ecr8217-bit5=\n"}, "--set: ecr8217-bit5 takes net or always"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.args);
        EXPECT_EQ(parsed.status, ExitUsage) << c.message;
        // rfind with position 0 only asks whether err starts with the text, so a case may give
        // just the beginning of its message.
        EXPECT_EQ(parsed.err.rfind(std::string("simbalanza-cli: ") + c.message, 0), 0u) << parsed.err;
        // The first line break has to be the last character, which makes the message exactly one
        // line; the "\n" given to ecr8217-bit5 would break this if it were repeated raw.
        EXPECT_EQ(parsed.err.find('\n'), parsed.err.size() - 1) << parsed.err;
    }
}

TEST(ScaleOptions, SetReachesTheScaleAndEachProtocol) {
    // --set may be given many times, once for each setting, where a second --division is refused.
    // The seven here reach the scale's own settings and those of four protocols.
    const Parsed parsed = Parse({"--set", "stability-timeout-ms=500", "--set", "underload-d=0", "--set",
                                 "toledo-checksum=off", "--set", "toledo-padding=spaces", "--set", "ecr8217-bit5=always",
                                 "--set", "sma-repeat-ms=1000", "--set", "sir-interval-ms=10"});
    ASSERT_FALSE(parsed.status) << parsed.err;
    const Options& o = parsed.options;
    EXPECT_EQ(o.scale.stabilityTimeout.count(), 500);
    // Zero is a value in its own right here and must not be taken for a setting that wasn't given.
    EXPECT_EQ(o.scale.underloadDivisions, 0);
    EXPECT_EQ(o.scale.overloadDivisions, 9) << "what isn't set keeps its default";
    // What each protocol is made with: the value given, else the row's default.
    const auto value = [&o](const char* protocol, const char* name) {
        return SettingValues(FindProtocol(protocol)->settings, o.protocols).Text(name);
    };
    EXPECT_EQ(value("toledo", "toledo-checksum"), "off");
    EXPECT_EQ(value("toledo", "toledo-padding"), "spaces");
    EXPECT_EQ(value("toledo", "toledo-tare"), "on");
    EXPECT_EQ(value("ecr8217", "ecr8217-bit5"), "always");
    EXPECT_EQ(value("sma", "sma-repeat-ms"), "1000");
    EXPECT_EQ(value("sics", "sir-interval-ms"), "10");
}

TEST(ScaleOptions, SetReachesTheDialogScale) {
    // One --set may fill two fields: change:20d gives both the Change rearm and its 20 divisions.
    // dialog06-every=0 checks that a zero arrives as zero.
    const Parsed parsed = Parse({"--protocol", "dialog", "--set", "dialog-variant=02", "--set", "dialog-min-weight=off",
                                 "--set", "dialog-rearm=change:20d", "--set", "dialog-rounding=half-even", "--set",
                                 "dialog-overflow-status=32", "--set", "dialog06-polynomial=0x18005", "--set",
                                 "dialog06-z=0x47", "--set", "dialog06-every=0", "--set", "dialog06-kw=plain"});
    ASSERT_FALSE(parsed.status) << parsed.err;
    const DialogSettings d = DialogSettingsOf(SettingValues(FindProtocol("dialog")->settings, parsed.options.protocols));
    EXPECT_EQ(d.variant, DialogSettings::Variant::Dialog02);
    EXPECT_FALSE(d.enforceMinWeight);
    // Not set above, so this is the default, unchanged by the settings around it.
    EXPECT_TRUE(d.honourTare);
    EXPECT_EQ(d.rearm, DialogSettings::Rearm::Change);
    EXPECT_EQ(d.rearmDivisions, 20);
    EXPECT_EQ(d.rounding, PriceRounding::HalfEven);
    EXPECT_EQ(d.priceOverflowStatus, DialogStatus::Overload);
    // The polynomial is optional, and an empty one never equals a number, so this also proves that
    // it was set.
    EXPECT_EQ(d.polynomial, 0x18005u);
    EXPECT_EQ(d.fixedZ, 0x47);
    EXPECT_EQ(d.checkEvery, 0);
    EXPECT_EQ(d.checkWordForm, CheckWordForm::Plain);
    // With no options at all the polynomial must stay empty, so it can come only from the user.
    EXPECT_FALSE(DialogSettingsOf(SettingValues(FindProtocol("dialog")->settings, Parse({}).options.protocols)).polynomial)
        << "no polynomial is built in";
}

TEST(ScaleOptions, ABadDialogSettingIsRefusedAndThePolynomialNeverRepeated) {
    // Each value is close to one that is accepted: change:0d counts no divisions, change:5 lacks
    // the d, 0x100 is one more than a byte holds, and 47 lacks the 0x that 0x47 has above.
    for (const char* wrong : {"dialog-variant=03", "dialog-rearm=change:0d", "dialog-rearm=change:5", "dialog-rearm=still",
                              "dialog06-z=0x100", "dialog06-z=47", "dialog-currency-decimals=7", "dialog06-kw=crc16"}) {
        const Parsed parsed = Parse({"--set", wrong});
        EXPECT_EQ(parsed.status, 2) << wrong;
        // Cutting at the equals sign leaves the setting's name, so dialog-variant=03 must be
        // answered with "dialog-variant takes" somewhere in the message.
        EXPECT_NE(parsed.err.find(std::string(wrong).substr(0, std::string(wrong).find('=')) + " takes"), std::string::npos)
            << parsed.err;
    }
    // A secret mistyped is still the user's secret: the message names the setting only.
    for (const char* secret : {"0x1800G", "0x20000", "0x1", "18005", "0x123456789"}) {
        // The joined string is a temporary that lives to the end of this statement, which is long
        // enough for Parse to read it.
        const Parsed parsed = Parse({"--set", (std::string("dialog06-polynomial=") + secret).c_str()});
        EXPECT_EQ(parsed.status, 2) << secret;
        EXPECT_NE(parsed.err.find("dialog06-polynomial takes"), std::string::npos) << parsed.err;
        // The whole message is searched, so even an example in it that began with 0x1 would fail
        // the case of that value.
        EXPECT_EQ(parsed.err.find(secret), std::string::npos) << parsed.err;
    }
}

}  // namespace
