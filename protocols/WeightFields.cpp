/*
 * Pads text to a fixed width and keeps longer text whole.
 */
#include "WeightFields.h"

std::string RightAligned(const std::string& text, std::size_t width, char fill) {
    if (text.size() >= width) return text;
    return std::string(width - text.size(), fill) + text;
}

std::string LeftAligned(const std::string& text, std::size_t width) {
    if (text.size() >= width) return text;
    return text + std::string(width - text.size(), ' ');
}

std::string ZeroPadded(const Reading& reading, std::size_t width) {
    const Reading magnitude{reading.Negative() ? -reading.counts : reading.counts, reading.decimals};
    // The minus takes one place of the width, so -0.25 in six gets five for its digits: "-00.25".
    // A width of 0 must not wrap round.
    const std::size_t room = reading.Negative() && width > 0 ? width - 1 : width;
    return (reading.Negative() ? "-" : "") + RightAligned(magnitude.Text(), room, '0');
}
