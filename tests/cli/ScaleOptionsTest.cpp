// The scale's options on the command line: what they set and what they refuse.
#include "MassText.h"
#include "Options.h"
#include "ProtocolNames.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Parsed {
    std::optional<int> status;
    Options options;
    std::string err;
};

Parsed Parse(std::vector<const char*> args) {
    args.insert(args.begin(), {"simbalanza-cli", "--virtual"});
    Parsed parsed;
    std::ostringstream out, err;
    parsed.status = ParseOptions(static_cast<int>(args.size()), args.data(), parsed.options, out, err);
    parsed.err = err.str();
    return parsed;
}

TEST(ScaleOptions, SetTheUnitCapacityAndDivision) {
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
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.args);
        ASSERT_FALSE(parsed.status) << parsed.err;
        const ScaleSettings& s = parsed.options.scale;
        EXPECT_EQ(s.unit, c.unit);
        EXPECT_EQ(s.capacity, *ParseMass(c.capacity, c.unit));
        EXPECT_EQ(s.division, c.division) << c.capacity;
    }
}

TEST(ScaleOptions, RefuseWhatMakesNoScaleInOneLine) {
    const struct {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"--unit", "st"}, "--unit: st is none of kg, g, lb, oz"},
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
        {{"--unit"}, "--unit: takes one value, kg, g, lb or oz"},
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
        EXPECT_EQ(parsed.err.rfind(std::string("simbalanza-cli: ") + c.message, 0), 0u) << parsed.err;
        EXPECT_EQ(parsed.err.find('\n'), parsed.err.size() - 1) << parsed.err;
    }
}

TEST(ScaleOptions, SetReachesTheScaleAndEachProtocol) {
    const Parsed parsed = Parse({"--set", "stability-timeout-ms=500", "--set", "underload-d=0", "--set",
                                 "toledo-checksum=off", "--set", "toledo-padding=spaces", "--set", "ecr8217-bit5=always",
                                 "--set", "sma-repeat-ms=1000", "--set", "sir-interval-ms=10"});
    ASSERT_FALSE(parsed.status) << parsed.err;
    const Options& o = parsed.options;
    EXPECT_EQ(o.scale.stabilityTimeout.count(), 500);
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

}  // namespace
