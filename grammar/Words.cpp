/*
 * Splits in one pass without copying: the words are views into `line`'s bytes and must not outlive
 * them.
 */
#include "Words.h"

std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsWordSpace(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsWordSpace(line[i])) ++i;
        // Trailing blanks leave an empty run.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}
