#include "DollarProtocol.h"

#include "uPeso.h"

#include <algorithm>

std::string DollarProtocol::Reply(const std::string& request, Scale& scale, TimePoint) {
    // Whole grams of what lies on the platter; never negative, as the text has no sign.
    const Mass perGram = NanogramsPer(Unit::g);
    const Mass grams = (std::max<Mass>(scale.Load(), 0) + perGram / 2) / perGram;
    return Responder(request, static_cast<int>(std::min<Mass>(grams, 999'999'999)));
}
