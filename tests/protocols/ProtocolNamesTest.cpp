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
        {"dialog", F::WholeReads, {9600, 7, P::Odd, 1}, LoadRule::TwiceCapacity},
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
    // A line that follows the protocol's settings.
    ProtocolSettings dialog02;
    dialog02.Set("dialog-variant", "02");
    EXPECT_TRUE(FindProtocol("dialog")->DefaultLine(dialog02) == (LineSettings{2400, 7, P::Odd, 1}));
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
              "dollar, sics, nci, ecr, ecr8217, sma, toledo, dialog, sbi, and, ohaus, cas-w, cas-icl, cas-samsung, "
              "cas-indicator, dini, kern, adam, prix, filizola, urano, dialog1");
    for (const ProtocolEntry& entry : Protocols()) {
        EXPECT_TRUE(entry.file.empty()) << entry.name << ": built in, not loaded";
        EXPECT_TRUE(MakeProtocol(entry.name)) << entry.name;
    }
}

TEST(Protocols, ASettingTakesOnlyWhatItDeclares) {
    const ProtocolSetting number = ProtocolSetting::Number("n", "10", 10, 100, false, "");
    const ProtocolSetting choice = ProtocolSetting::Choice("c", {"a", "b", "c"}, false, "");
    const ProtocolSetting text = ProtocolSetting::Text("t", "x", 3, "");
    const ProtocolSetting custom =
        ProtocolSetting::Custom("u", "even", [](std::string_view v) { return v.size() % 2 == 0; }, "an even length", false, "");
    EXPECT_TRUE(number.Accepts("10") && number.Accepts("100"));
    for (const char* bad : {"9", "101", "", "-5", "1.5", "1e2", " 10"}) EXPECT_FALSE(number.Accepts(bad)) << bad;
    EXPECT_EQ(number.Takes(), "a whole number of at least 10");
    EXPECT_TRUE(choice.Accepts("b"));
    EXPECT_FALSE(choice.Accepts("B"));
    EXPECT_EQ(choice.Takes(), "a, b or c");
    EXPECT_TRUE(text.Accepts("abc"));
    for (const char* bad : {"", "abcd", "a\tb"}) EXPECT_FALSE(text.Accepts(bad)) << bad;
    EXPECT_TRUE(custom.Accepts("ab") && !custom.Accepts("abc"));
    EXPECT_EQ(custom.Takes(), "an even length");
}

}  // namespace
