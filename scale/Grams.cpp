/*
 * Scales whole grams to nanograms and back, rounding -1.5 g to -2.
 */
#include "Grams.h"

Mass GramsMass(long long grams) { return grams * NanogramsPer(Unit::g); }

long long MassGrams(Mass mass) {
    const Mass perGram = NanogramsPer(Unit::g);
    return (mass >= 0 ? mass + perGram / 2 : mass - perGram / 2) / perGram;
}
