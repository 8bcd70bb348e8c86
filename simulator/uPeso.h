#pragma once

#include <string>

// The decimal separator of both weight texts, "." or ",". Main thread only;
// read every time a text is made.
extern char SeparadorDecimal;

// The display text: " 12.345 KG".
std::string TextoDisplay(int Gramos);
// The reply to the host: "012.345" and a carriage return.
std::string TextoPeso(int Gramos);
// The weight text for any delivery that holds a "$"; empty (send nothing) otherwise.
std::string Responder(const std::string& Dato, int Gramos);
