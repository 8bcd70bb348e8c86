/*
 * Checks the texts built from a weight in grams: the display text, the reply ending in CR, and
 * when Responder gives that reply. All of them read the global SeparadorDecimal, so the fixture
 * puts the point back after each test that changes it.
 */
#include "uPeso.h"

#include <gtest/gtest.h>

namespace {

class Separador : public ::testing::Test {
protected:
    void TearDown() override { SeparadorDecimal = '.'; }
};

struct CasoPeso {
    int gramos;
    char separador;
    const char* display;
    const char* peso;
};

TEST_F(Separador, WeightTextsFollowThePatternsWithTheCurrentSeparator) {
    // 7250 g splits into 7 kg and 250 g: the display pads the kilograms to two digits, the reply
    // to three.
    const CasoPeso casos[] = {
        {0, '.', " 00.000 KG", "000.000\r"},     {5, '.', " 00.005 KG", "000.005\r"},
        {7250, ',', " 07,250 KG", "007,250\r"},  {12345, '.', " 12.345 KG", "012.345\r"},
        {12345, ',', " 12,345 KG", "012,345\r"}, {15000, '.', " 15.000 KG", "015.000\r"},
        {999, '.', " 00.999 KG", "000.999\r"},   {1000, ',', " 01,000 KG", "001,000\r"},
    };
    for (const CasoPeso& c : casos) {
        SCOPED_TRACE(c.gramos);
        SeparadorDecimal = c.separador;
        EXPECT_EQ(TextoDisplay(c.gramos), c.display);
        EXPECT_EQ(TextoPeso(c.gramos), c.peso);
    }
}

TEST_F(Separador, ChangingTheSeparatorChangesTheNextTextsButNotTheDigits) {
    EXPECT_EQ(Responder("$", 15000), "015.000\r");
    SeparadorDecimal = ',';
    EXPECT_EQ(Responder("$", 15000), "015,000\r");
    EXPECT_EQ(TextoDisplay(15000), " 15,000 KG");
}

TEST(Responder, AnyTextHoldingADollarGetsExactlyOneReply) {
    // The explicit length keeps the NUL bytes; built from the bare literal, the string would end
    // before the dollar.
    const std::string conRespuesta[] = {"$", "$\r", "P$1", "$$$", std::string("\0$\0", 3),
                                        "\xff$\x80"};
    for (const std::string& dato : conRespuesta) EXPECT_EQ(Responder(dato, 12345), "012.345\r") << dato;
    const std::string sinRespuesta[] = {"", "S", "W", "\r", std::string(1, '\0'), "\xa4"};
    for (const std::string& dato : sinRespuesta) EXPECT_EQ(Responder(dato, 12345), "") << dato;
}

}  // namespace
