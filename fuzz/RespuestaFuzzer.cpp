// The reply rule and both weight texts over any weight, separator and request.
//
// Input: a byte whose lowest bit picks the separator, four bytes of weight,
// then the delivered text.
#include "uPeso.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool EsDigito(char c) { return c >= '0' && c <= '9'; }

// The number that `digits` spell; -1 when any of them is no digit.
long long Numero(const std::string& digits) {
    long long n = 0;
    for (char c : digits) {
        if (!EsDigito(c)) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// `texto` holds at least `minKilos` kilogram digits, the separator and three
// gram digits from `desde` on, and spells `gramos`; returns where it ended.
std::size_t Patron(const std::string& texto, std::size_t desde, std::size_t fin, std::size_t minKilos,
                   char separador, int gramos) {
    Check(fin >= desde + minKilos + 4, "pattern long enough");
    const std::size_t sep = fin - 4;
    Check(texto[sep] == separador, "separator before the last three digits");
    const long long kilos = Numero(texto.substr(desde, sep - desde));
    const long long resto = Numero(texto.substr(sep + 1, 3));
    Check(kilos >= 0 && resto >= 0, "only digits around the separator");
    Check(kilos * 1000 + resto == gramos, "the digits spell the weight");
    Check(sep - desde == minKilos || texto[desde] != '0', "padded only up to the minimum");
    return fin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    SeparadorDecimal = (data[0] & 1) ? ',' : '.';
    std::uint32_t raw = 0;
    for (int i = 1; i <= 4; ++i) raw = raw << 8 | data[i];
    // Mostly the slider's range; now and then any non-negative weight.
    const int gramos = (raw & 0x80000000u) ? static_cast<int>(raw & 0x7fffffffu)
                                           : static_cast<int>(raw % 15001u);
    const std::string dato(reinterpret_cast<const char*>(data + 5), size - 5);

    const std::string peso = TextoPeso(gramos);
    Check(!peso.empty() && peso.back() == '\r', "reply ends in CR");
    Check(peso.find('\r') == peso.size() - 1, "one CR only");
    Patron(peso, 0, peso.size() - 1, 3, SeparadorDecimal, gramos);

    const std::string display = TextoDisplay(gramos);
    Check(display.size() >= 10 && display[0] == ' ', "display starts with a blank");
    Check(display.compare(display.size() - 3, 3, " KG") == 0, "display ends in the unit");
    Patron(display, 1, display.size() - 3, 2, SeparadorDecimal, gramos);

    if (gramos <= 15000) {
        Check(peso.size() == 8 && peso[3] == SeparadorDecimal, "8 bytes, separator at index 3");
        Check(display.size() == 10 && display[3] == SeparadorDecimal, "10 bytes, separator at index 3");
    }

    const std::string respuesta = Responder(dato, gramos);
    const bool pide = dato.find('$') != std::string::npos;
    Check(respuesta.empty() != pide, "a reply exactly when the text holds '$'");
    if (pide) Check(respuesta == peso, "the reply is the weight text");
    return 0;
}
