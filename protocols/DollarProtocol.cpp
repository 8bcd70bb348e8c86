/*
 * Answers a delivery with one weight however many "$" it holds, limiting the load to 0 through
 * 999,999,999 grams before it becomes text.
 */
#include "DollarProtocol.h"

#include "Grams.h"
#include "WeightText.h"

#include <algorithm>

std::string DollarProtocol::LoadText(Mass load, char separator) {
    // Never negative, as the text has no sign.
    return KilogramsText(std::clamp<long long>(MassGrams(load), 0, 999'999'999), separator, 3);
}

std::string DollarProtocol::Reply(const std::string& request, Scale& scale, TimePoint) {
    if (request.find('$') == std::string::npos) return {};
    return LoadText(scale.Load(), FSeparator) + '\r';
}
