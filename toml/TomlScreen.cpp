#include "TomlScreen.h"

namespace {

bool KeyStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '"' || c == '\'' || c == ']';
}

}  // namespace

std::optional<std::pair<int, std::string>> ScreenToml(std::string_view text) {
    int line = 1;
    bool commentLine = false;  // the line's first character but blanks is '#'
    bool blanksSoFar = true;
    for (const char c : text) {
        if (c == '\n') {
            ++line;
            commentLine = false;
            blanksSoFar = true;
            continue;
        }
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') || c == 0x7F)
            return std::pair{line, std::string("a control character (write bytes as \\xHH in a template)")};
        if (blanksSoFar && c != ' ' && c != '\t') {
            blanksSoFar = false;
            commentLine = c == '#';
        }
        // Only where every reading of the text agrees it is a comment: a
        // quote the parser takes for no string would leave it in code.
        if (static_cast<unsigned char>(c) >= 0x80 && !commentLine)
            return std::pair{line, std::string("a character beyond ASCII outside a comment line (write bytes as \\xHH in a template)")};
    }
    line = 1;
    std::string open;         // the brackets and braces open in a value, innermost last
    bool lineStart = true;    // nothing but blanks before, on this line
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') continue;
        if (c == '#') {
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            // A string, one line or three quotes long; escapes only in "...".
            const bool triple = text.substr(i, 3) == std::string(3, c);
            const std::string close = triple ? std::string(3, c) : std::string(1, c);
            std::size_t j = i + close.size();
            for (; j < text.size(); ++j) {
                if (c == '"' && text[j] == '\\') {
                    ++j;
                    if (j < text.size() && text[j] == '\n') ++line;
                    continue;
                }
                if (text[j] == '\n') {
                    if (!triple) break;
                    ++line;
                }
                if (text.substr(j, close.size()) == close) break;
            }
            i = j + close.size() - 1;
            lineStart = false;
            continue;
        }
        if (c == '[' && open.empty() && lineStart) {
            std::size_t j = i + 1;
            if (j < text.size() && text[j] == '[') ++j;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
            if (j < text.size() && !KeyStart(text[j]))
                return std::pair{line, std::string("a table's header starts with its name: [NAME] or [[NAME]]")};
            // The header's own brackets open nothing a value must close.
            i = j - 1;
            lineStart = false;
            continue;
        }
        if (c == '}' && !open.empty() && open.back() == '[')
            return std::pair{line, std::string("a } inside [...], where a value or ] belongs")};
        if (c == '[' || c == '{') open += c;
        else if ((c == ']' || c == '}') && !open.empty()) open.pop_back();
        lineStart = false;
    }
    return std::nullopt;
}

