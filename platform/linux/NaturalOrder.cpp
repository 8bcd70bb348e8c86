#include "NaturalOrder.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares two digit runs by value without converting them, so runs of any
// length work; <0, 0 or >0.
int CompareNumbers(std::string_view a, std::string_view b) {
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

std::string_view DigitRun(std::string_view s, std::size_t from) {
    std::size_t end = from;
    while (end < s.size() && IsDigit(s[end])) ++end;
    return s.substr(from, end - from);
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::string_view x = DigitRun(a, i), y = DigitRun(b, j);
            if (const int order = CompareNumbers(x, y); order != 0) return order < 0;
            i += x.size();
            j += y.size();
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    // Equal by value (ttyS01 and ttyS1): fall back to the bytes so that the
    // order stays strict.
    return a < b;
}
