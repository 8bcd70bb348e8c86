// The table of protocols: every name makes its protocol, with its framing,
// line and load rule; no other name makes one.
#include "ProtocolNames.h"

#include <gtest/gtest.h>

#include <iterator>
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
    ASSERT_EQ(Protocols().size(), std::size(casos));
    EXPECT_EQ(Protocols().front().name, "dollar");
    EXPECT_EQ(ProtocolNameList(), "dollar, sics, nci, ecr, ecr8217, sma, toledo, dialog");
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
    dialog02.dialog.variant = DialogSettings::Variant::Dialog02;
    EXPECT_TRUE(FindProtocol("dialog")->DefaultLine(dialog02) == (LineSettings{2400, 7, P::Odd, 1}));
    using namespace std::string_view_literals;
    for (const std::string_view unknown : {""sv, "Dollar"sv, "sics "sv, "8217"sv, "mt-sics"sv, "dollar\0"sv}) {
        EXPECT_FALSE(FindProtocol(unknown)) << unknown.size();
        EXPECT_FALSE(MakeProtocol(unknown)) << unknown.size();
    }
}

}  // namespace
