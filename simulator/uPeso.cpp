#include "uPeso.h"

#include "WeightText.h"

char SeparadorDecimal = '.';

namespace {

// Whole kilograms padded to at least `digitosKilos` digits, the separator,
// then exactly three digits of grams.
std::string Patron(int Gramos, std::size_t digitosKilos) { return KilogramsText(Gramos, SeparadorDecimal, digitosKilos); }

}  // namespace

std::string TextoDisplay(int Gramos) { return " " + Patron(Gramos, 2) + " KG"; }

std::string TextoPeso(int Gramos) { return Patron(Gramos, 3) + '\r'; }

std::string Responder(const std::string& Dato, int Gramos) {
    return Dato.find('$') != std::string::npos ? TextoPeso(Gramos) : std::string();
}
