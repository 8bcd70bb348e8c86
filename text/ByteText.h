#pragma once

#include <optional>
#include <string>
#include <string_view>

// Bytes as a person reads them: printable ASCII as it is, control bytes by
// their names ("<CR>", "<NUL>", "<DEL>"), '<' itself and bytes from 0x80 on
// as their code ("<0x3C>", "<0xFF>"), so the text is never ambiguous.
std::string ReadableBytes(std::string_view bytes);

// One byte's code as prose names it: "0x3C".
std::string ByteCode(unsigned char byte);

// The bytes ReadableBytes wrote, back: "<CR>", "<0x3C>" (either case), any
// other byte as itself. Nothing, with `error` saying where, when a '<'
// starts no name or code.
std::optional<std::string> ParseReadableBytes(std::string_view text, std::string* error = nullptr);

// The value of one hexadecimal digit (either case); -1 for none.
int HexDigitValue(char c);

// Bytes in hexadecimal, two lower-case digits each, separated by spaces.
std::string HexBytes(std::string_view bytes);

// A user's text inside a message: readable, in quotes, cut after 40 bytes.
std::string QuotedText(std::string_view text);
