// Line settings as text: "9600,7E1" and a speed alone, with the reasons for
// what is refused.
#include "LineText.h"

#include <gtest/gtest.h>

namespace {

using P = LineSettings::Parity;

TEST(LineText, ReadsSpeedAndFramingAndWritesThemBack) {
    // Serves as the fallback for whatever the text leaves out. Only "19200" draws on it: the speed
    // comes from the text, and 7E1 comes from here. The cases that spell out another framing show
    // that the text wins over it.
    const LineSettings base{9600, 7, P::Even, 1};
    struct Caso {
        const char* text;
        LineSettings line;
        const char* back;
    };
    const Caso casos[] = {
        {"9600,7E1", {9600, 7, P::Even, 1}, "9600,7E1"},   {"9600,8N1", {9600, 8, P::None, 1}, "9600,8N1"},
        {"115200,8O2", {115200, 8, P::Odd, 2}, "115200,8O2"}, {"300,5M1", {300, 5, P::Mark, 1}, "300,5M1"},
        {"230400,6S2", {230400, 6, P::Space, 2}, "230400,6S2"},
        // A speed alone keeps the protocol's framing.
        {"19200", {19200, 7, P::Even, 1}, "19200,7E1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto line = ParseLine(c.text, base, &error);
        // ASSERT rather than EXPECT, because the next lines dereference the result and must not
        // run when it is empty.
        ASSERT_TRUE(line) << error;
        EXPECT_TRUE(*line == c.line);
        EXPECT_EQ(LineText(*line), c.back);
    }
}

TEST(LineText, RefusesWhatNoPortCanBeSetToAndSaysWhy) {
    struct Caso {
        const char* text;
        const char* reason;
    };
    // Text of the wrong shape is answered with the expected form, while a well-formed setting
    // names the field that is out of range. Thus "0" is read as a number and refused as a speed,
    // but twenty nines overflow even 64 bits and count as malformed.
    const Caso casos[] = {
        {"", "SPEED,FRAMING"},           {"fast", "SPEED,FRAMING"},     {"9600,", "SPEED,FRAMING"},
        {",7E1", "SPEED,FRAMING"},       {"9600 7E1", "SPEED,FRAMING"}, {"-9600,8N1", "SPEED,FRAMING"},
        {"9600,7E1,x", "SPEED,FRAMING"}, {"9600,7e1", "parity"},        {"9600,9N1", "data bits"},
        {"9600,4N1", "data bits"},       {"9600,8X1", "parity"},        {"9600,8N3", "stop bits"},
        {"9601,8N1", "one of 300"},      {"0", "one of 300"},           {"99999999999999999999", "SPEED,FRAMING"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ParseLine(c.text, {}, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
