/*
 * Feed cuts lines from the front of the held bytes until no complete line or full block remains;
 * the rest waits for the next call.
 */
#include "LineCutter.h"

namespace {

// Without the cast, bytes from 128 up would count as blank where char is signed.
bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trimmed(const std::string& s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && Blank(s[begin])) ++begin;
    while (end > begin && Blank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

}  // namespace

void LineCutter::Feed(std::string_view bytes, const std::function<void(const std::string&)>& line) {
    FHeld.append(bytes);
    for (;;) {
        const std::size_t cr = FHeld.find('\r');
        if (cr != std::string::npos && cr <= MaxLine) {
            line(Trimmed(FHeld.substr(0, cr)));
            FHeld.erase(0, cr + 1);
        } else if (FHeld.size() >= MaxLine) {
            line(FHeld.substr(0, MaxLine));
            FHeld.erase(0, MaxLine);
        } else {
            break;
        }
    }
}
