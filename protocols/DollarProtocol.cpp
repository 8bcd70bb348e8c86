#include "DollarProtocol.h"

#include "Grams.h"

#include <algorithm>

std::string DollarProtocol::LoadText(Mass load, char separator) {
    // Never negative, as the text has no sign.
    const long long grams = std::clamp<long long>(MassGrams(load), 0, 999'999'999);
    std::string kilograms = std::to_string(grams / 1000);
    if (kilograms.size() < 3) kilograms.insert(0, 3 - kilograms.size(), '0');
    return kilograms + separator + std::to_string(1000 + grams % 1000).substr(1);
}

std::string DollarProtocol::Reply(const std::string& request, Scale& scale, TimePoint) {
    if (request.find('$') == std::string::npos) return {};
    return LoadText(scale.Load(), FSeparator) + '\r';
}
