/*
 * Turns reads of any size into deliveries. Unless reads go out whole, Add appends to FHeld and
 * takes finished lines off its front, so a line split over several reads is joined and an
 * unfinished one waits for the next call.
 */
#include "LineCutter.h"

namespace {

// Without the cast, bytes from 128 up would be negative where char is signed and count as blanks.
// LF is a blank too, so the LF of a CR LF pair is trimmed off the front of the next line.
bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && Blank(text[begin])) ++begin;
    while (end > begin && Blank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

}  // namespace

void LineCutter::Add(std::string_view bytes, const std::function<bool(const std::string&)>& deliver) {
    if (FWhole) {
        deliver(std::string(bytes));
        return;
    }
    FHeld.append(bytes);
    for (;;) {
        const std::size_t cr = FHeld.find('\r');
        std::string delivery;
        // A CR beyond MaxLine has to wait until the bytes before it have gone out as a full block.
        if (cr != std::string::npos && cr <= MaxLine) {
            delivery = Trimmed(std::string_view(FHeld).substr(0, cr));
            FHeld.erase(0, cr + 1);
        } else if (FHeld.size() >= MaxLine) {
            delivery = FHeld.substr(0, MaxLine);
            FHeld.erase(0, MaxLine);
        } else {
            return;
        }
        // The delivery has already left FHeld, so stopping here keeps only what follows it.
        if (!deliver(delivery)) return;
    }
}
