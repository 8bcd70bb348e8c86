/*
 * Multiplies in whole thousandths of a minor unit, then rounds by the remainder, so no floating
 * point enters a price.
 */
#include "DialogPrice.h"

std::optional<long long> PriceToPay(long long grams, long long unitPrice, PriceRounding rounding) {
    // At most 99 999 g times 999 999: far inside 64 bits.
    const long long thousandths = grams * unitPrice;
    long long price = thousandths / 1000;
    const long long rest = thousandths % 1000;
    switch (rounding) {
    case PriceRounding::HalfUp:
        if (rest >= 500) ++price;
        break;
    case PriceRounding::HalfEven:
        // A tie goes to the even price: 2500 stays 2, 3500 becomes 4.
        if (rest > 500 || (rest == 500 && price % 2 == 1)) ++price;
        break;
    case PriceRounding::Down: break;
    }
    // Tested after rounding, which can itself step past the limit.
    if (price > LargestPriceToPay) return std::nullopt;
    return price;
}
