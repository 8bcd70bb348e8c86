// The texts of the command-line program: weights read without floating
// point, bytes shown without ambiguity, addresses as written.
#include "ByteText.h"
#include "Options.h"
#include "WeightText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// An empty `{}` in the grams column means refusal, so the table fixes both the values and the
// grammar. The fraction counts from its left: "0,05" is 50 grams and "0.5" is 500. 15.000 is the
// last weight accepted and 15.001 the first refused. A separator needs digits on both sides, and a
// number with too many digits for an int must be refused, not wrapped.
TEST(WeightText, ReadsKilogramsAsWholeGrams) {
    const struct {
        const char* text;
        std::optional<int> grams;
    } cases[] = {
        {"0", 0},           {"1.234", 1234},   {"1,234", 1234},      {"15", 15000},       {"15.000", 15000},
        {"012.345", 12345}, {"0.5", 500},      {"0,05", 50},         {"0.001", 1},        {"14.999", 14999},
        {"15.001", {}},     {"16", {}},        {"99999999999999", {}}, {"-1", {}},        {"1.2345", {}},
        {"1.", {}},         {".5", {}},        {"", {}},             {"1.2.3", {}},       {"1e3", {}},
        {" 1", {}},         {"1 ", {}},        {"+1", {}},           {"1;5", {}},         {"0x10", {}},
        {"1,2,3", {}},      {"١", {}},  // not an ASCII digit
    };
    for (const auto& c : cases) EXPECT_EQ(ParseKilograms(c.text), c.grams) << '"' << c.text << '"';
}

// The reverse direction pads the fraction to three digits: 50 grams give "0.050", where dropping
// the zero would read as 500.
TEST(WeightText, WritesGramsWithThreeDecimals) {
    EXPECT_EQ(KilogramsText(0), "0.000");
    EXPECT_EQ(KilogramsText(1234), "1.234");
    EXPECT_EQ(KilogramsText(15000), "15.000");
    EXPECT_EQ(KilogramsText(50), "0.050");
}

TEST(ByteText, NamesControlBytesAndCodesTheRest) {
    const struct {
        std::string bytes;
        const char* readable;
        const char* hex;
    } cases[] = {
        {"$", "$", "24"},
        {"012.345\r", "012.345<CR>", "30 31 32 2e 33 34 35 0d"},
        {std::string("a\0b", 3), "a<NUL>b", "61 00 62"},
        {"\xff\x80", "<0xFF><0x80>", "ff 80"},
        {"\x7f\x1f\n\t", "<DEL><US><LF><HT>", "7f 1f 0a 09"},
        // A '<' in the data must not read as a name.
        {"<CR>", "<0x3C>CR>", "3c 43 52 3e"},
        {"a b", "a b", "61 20 62"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadableBytes(c.bytes), c.readable);
        EXPECT_EQ(HexBytes(c.bytes), c.hex);
        EXPECT_EQ(ParseReadableBytes(c.readable), c.bytes) << c.readable;
    }
}

TEST(ByteText, ReadsEveryByteBackAndRefusesABrokenName) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(ParseReadableBytes(ReadableBytes(all)), all);
    // Hand-edited text: a lower-case code, and bytes as themselves.
    EXPECT_EQ(ParseReadableBytes("<0x0d><LF>\tb"), "\r\n\tb");
    for (const char* broken : {"<", "<CR", "<cr>", "<0x>", "<0xG0>", "<0x100>", "a<>b", "<NUL<CR>>"}) {
        std::string error;
        EXPECT_FALSE(ParseReadableBytes(broken, &error)) << broken;
        EXPECT_NE(error.find("at character"), std::string::npos) << error;
    }
}

// A bare port gets the loopback address, and 0 counts as a port. An IPv6 address needs brackets,
// since in "::1:5000" nothing tells the address from the port.
TEST(Endpoint, ReadsAnOptionalAddressAndAPort) {
    const struct {
        const char* text;
        bool ok;
        const char* address;
        unsigned short port;
    } cases[] = {
        {"5000", true, "127.0.0.1", 5000},   {"0", true, "127.0.0.1", 0},
        {"0.0.0.0:80", true, "0.0.0.0", 80}, {"[::1]:65535", true, "::1", 65535},
        {"65536", false, "", 0},             {"", false, "", 0},
        {"localhost:", false, "", 0},        {":5000", false, "", 0},
        {"::1:5000", false, "", 0},          {"50a0", false, "", 0},
        {"-1", false, "", 0},                {"1234567", false, "", 0},
    };
    for (const auto& c : cases) {
        Endpoint endpoint;
        EXPECT_EQ(ParseEndpoint(c.text, endpoint), c.ok) << c.text;
        // In refused rows the address and port are only fillers, so nothing is compared with them.
        if (!c.ok) continue;
        EXPECT_EQ(endpoint.address, c.address) << c.text;
        EXPECT_EQ(endpoint.port, c.port) << c.text;
    }
}

}  // namespace
