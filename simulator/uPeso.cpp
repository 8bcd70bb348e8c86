/*
 * Weight texts are built from whole grams by integer arithmetic alone, so nothing is rounded; the
 * display and the host's reply share one formatter.
 */
#include "uPeso.h"

char SeparadorDecimal = '.';

namespace {

// Whole kilograms padded to at least `digitosKilos` digits, the separator,
// then exactly three digits of grams.
std::string Patron(int Gramos, std::size_t digitosKilos) {
    std::string kilos = std::to_string(Gramos / 1000);
    // Pads but never cuts: with two digits asked for, 5 g gives "00" and 123456 g gives "123".
    if (kilos.size() < digitosKilos) kilos.insert(0, digitosKilos - kilos.size(), '0');
    const int resto = Gramos % 1000;
    // 12045 g leaves resto = 45, so the digits are '0', '4', '5'. Gramos must not be negative, or
    // the remainder would yield characters below '0'.
    const char gramos[] = {static_cast<char>('0' + resto / 100),
                           static_cast<char>('0' + resto / 10 % 10),
                           static_cast<char>('0' + resto % 10)};
    return kilos + SeparadorDecimal + std::string(gramos, 3);
}

}  // namespace

std::string TextoDisplay(int Gramos) { return " " + Patron(Gramos, 2) + " KG"; }

std::string TextoPeso(int Gramos) { return Patron(Gramos, 3) + '\r'; }

std::string Responder(const std::string& Dato, int Gramos) {
    return Dato.find('$') != std::string::npos ? TextoPeso(Gramos) : std::string();
}
