// The table of protocols: every name makes its protocol, with its framing,
// line and load rule; no other name makes one.
#include "ProtocolNames.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string_view>
#include <string_view>

namespace {

TEST(Protocols, EveryNameMakesItsProtocolWithItsLineAndLoadRule) {
    struct Caso {
        const char* name;
        Protocol::Framing framing;
        LineSettings line;
        LoadRule loads;
    };
    using P = LineSettings::Parity;
    using F = Protocol::Framing;
    const Caso casos[] = {
        {"dollar", F::WholeReads, {9600, 8, P::None, 1}, LoadRule::WindowRange},
        {"sics", F::Lines, {9600, 8, P::None, 1}, LoadRule::TwiceCapacity},
        {"nci", F::WholeReads, {9600, 7, P::Even, 1}, LoadRule::TwiceCapacity},
        {"ecr", F::WholeReads, {9600, 7, P::Even, 1}, LoadRule::TwiceCapacity},
        {"ecr8217", F::WholeReads, {9600, 7, P::Even, 1}, LoadRule::TwiceCapacity},
        {"sma", F::WholeReads, {9600, 8, P::None, 1}, LoadRule::TwiceCapacity},
        {"toledo", F::WholeReads, {9600, 7, P::Even, 1}, LoadRule::TwiceCapacity},
    };
    EXPECT_EQ(Protocols().front().name, "dollar");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        const ProtocolEntry* entry = FindProtocol(c.name);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, c.name);
        EXPECT_EQ(entry->loads, c.loads);
        EXPECT_FALSE(entry->help.empty());
        EXPECT_TRUE(entry->DefaultLine() == c.line);
        const auto protocol = MakeProtocol(c.name);
        ASSERT_TRUE(protocol);
        EXPECT_EQ(protocol->InputFraming(), c.framing);
        EXPECT_TRUE(protocol->DefaultLine() == c.line);
    }
    using namespace std::string_view_literals;
    for (const std::string_view unknown : {""sv, "Dollar"sv, "sics "sv, "8217"sv, "mt-sics"sv, "dollar\0"sv}) {
        EXPECT_FALSE(FindProtocol(unknown)) << unknown.size();
        EXPECT_FALSE(MakeProtocol(unknown)) << unknown.size();
    }
}

}  // namespace

namespace {

// Each row declares its own settings: a default the setting itself takes,
// names no other row uses, and a value given reaches the protocol made.
TEST(Protocols, EveryRowsSettingsAreItsOwnAndTheirDefaultsValid) {
    std::set<std::string> names;
    for (const ProtocolEntry& entry : Protocols()) {
        for (const ProtocolSetting& setting : entry.settings) {
            SCOPED_TRACE(entry.name + ": " + setting.name);
            EXPECT_TRUE(setting.Accepts(setting.fallback));
            EXPECT_FALSE(setting.Takes().empty());
            EXPECT_TRUE(names.insert(setting.name).second) << "declared twice";
            EXPECT_EQ(FindProtocolSetting(setting.name), &setting);
        }
    }
    EXPECT_FALSE(FindProtocolSetting("no-such-setting"));

    ProtocolSettings given;
    given.Set("toledo-checksum", "off");
    const auto toledo = MakeProtocol("toledo", given);
    ASSERT_TRUE(toledo);
    EXPECT_FALSE(toledo->ChecksumLast());
    EXPECT_TRUE(MakeProtocol("toledo")->ChecksumLast());
}

// The families built in as files: every one read, after those written in
// C++, in the order --help lists them.
TEST(Protocols, EveryFamilyFileIsBuiltIn) {
    EXPECT_EQ(ProtocolNameList(),
              "dollar, sics, nci, ecr, ecr8217, sma, toledo, sbi, and, ohaus, cas-w, cas-icl, cas-samsung, "
              "cas-indicator, dini, kern, adam, prix, filizola, urano, dialog1");
    for (const ProtocolEntry& entry : Protocols()) {
        EXPECT_TRUE(entry.file.empty()) << entry.name << ": built in, not loaded";
        EXPECT_TRUE(MakeProtocol(entry.name)) << entry.name;
    }
}

TEST(Protocols, ASettingTakesOnlyWhatItDeclares) {
    using K = ProtocolSetting::Kind;
    const ProtocolSetting number{"n", "10", K::Number, {}, 10, 100, 0, false, ""};
    const ProtocolSetting choice{"c", "a", K::Choice, {"a", "b", "c"}, 0, 0, 0, false, ""};
    const ProtocolSetting text{"t", "x", K::Text, {}, 0, 0, 3, false, ""};
    EXPECT_TRUE(number.Accepts("10") && number.Accepts("100"));
    for (const char* bad : {"9", "101", "", "-5", "1.5", "1e2", " 10"}) EXPECT_FALSE(number.Accepts(bad)) << bad;
    EXPECT_EQ(number.Takes(), "a whole number of at least 10");
    EXPECT_TRUE(choice.Accepts("b"));
    EXPECT_FALSE(choice.Accepts("B"));
    EXPECT_EQ(choice.Takes(), "a, b or c");
    EXPECT_TRUE(text.Accepts("abc"));
    for (const char* bad : {"", "abcd", "a\tb"}) EXPECT_FALSE(text.Accepts(bad)) << bad;
}

}  // namespace
