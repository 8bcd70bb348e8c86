/*
 * Checks two text helpers, ApplicationTitle and ErrorBoxText, with one row type that pairs an
 * input with the exact text expected. Each helper has its own parameterized suite, so every row
 * runs and fails as a separate test.
 */
#include "Application.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

class ApplicationTitleCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(ApplicationTitleCases, IsTheFileNameUpToItsFirstPointWithTheRestInLowerCase) {
    EXPECT_EQ(ApplicationTitle(GetParam().input), GetParam().expected);
}

// The directory goes first, with either kind of slash, so the point in "x.y" does not count:
// "SIM.BAL.exe" is cut to "SIM" and becomes "Sim". A name that begins with a point leaves nothing.
INSTANTIATE_TEST_SUITE_P(Files, ApplicationTitleCases,
                         ::testing::Values(TextCase{"/usr/bin/simbalanza", "simbalanza"},
                                           TextCase{"C:\\Programas\\SimBalanza.exe", "Simbalanza"},
                                           TextCase{"/opt/x.y/SIM.BAL.exe", "Sim"},
                                           TextCase{"Balanza", "Balanza"},
                                           TextCase{"/tmp/.hidden", ""}));

class ErrorBoxTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorBoxTextCases, AddsAPointAfterAnyLastByteAboveThePoint) {
    EXPECT_EQ(ErrorBoxText(GetParam().input), GetParam().expected);
}

// The point is 0x2E: '/' at 0x2F gets one added, '-' at 0x2D and the apostrophe do not. 0xE9 must
// compare as unsigned to count as above.
INSTANTIATE_TEST_SUITE_P(Messages, ErrorBoxTextCases,
                         ::testing::Values(TextCase{"Error en COM7", "Error en COM7."},
                                           TextCase{"Error en ", "Error en "},
                                           TextCase{"Invalid data type for 'x'", "Invalid data type for 'x'"},
                                           TextCase{"", ""},
                                           TextCase{"ya.", "ya."},
                                           TextCase{"Error en pts/", "Error en pts/."},
                                           TextCase{"Error en COM-", "Error en COM-"},
                                           TextCase{"Error en tty\xE9", "Error en tty\xE9."}));

}  // namespace
