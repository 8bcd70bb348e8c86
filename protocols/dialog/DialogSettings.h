#pragma once

#include "DialogPrice.h"
#include "DialogStatus.h"
#include "DialogChecksum.h"

#include <chrono>
#include <cstdint>
#include <optional>

// How a Dialog scale behaves. Beyond the variant and the two switches of the
// makers' variants, every default here is a reasoned choice no source states.
struct DialogSettings {
    // 02 and 04 differ only in speed; 06 adds the software check.
    enum class Variant { Dialog02, Dialog04, Dialog06 };
    Variant variant = Variant::Dialog06;

    // A result needs at least this much net, in d; with the check off, 1 d.
    bool enforceMinWeight = true;
    int minWeightDivisions = 20;
    // Off: a till's tare is taken but not applied.
    bool honourTare = true;

    // What counts as the next weighing after a result: motion (or a change
    // past the motion band, or the platter below the minimum), a change of
    // at least `rearmDivisions`, or the platter back at zero.
    enum class Rearm { Motion, Change, Zero };
    Rearm rearm = Rearm::Motion;
    int rearmDivisions = 5;

    PriceRounding rounding = PriceRounding::HalfUp;
    DialogStatus priceOverflowStatus = DialogStatus::PriceOverflow;
    bool acceptZeroPrice = false;
    // A price record replaces tare and text too (0 and blank when it has none).
    bool recordReplacesArticle = true;
    // After a result the article stays for the next weighing.
    bool keepArticleAfterResult = true;
    // A price record is refused (31) while the scale reads below zero.
    bool refuseRecordWhenNegative = true;
    // Only for showing prices: they travel as whole minor units.
    int currencyDecimals = 2;
    // A frame not ended within this is forgotten.
    std::chrono::milliseconds frameTimeout{500};

    // Dialog 06: when the scale asks for the till's checksums.
    bool checkOnPowerUp = true;
    int checkEvery = 50;  // results; 0 never
    bool checkAfterError = true;
    // Off: any checksums are accepted. On: with a polynomial their values
    // are checked, without only their form.
    bool checkChecksums = true;
    // The user's own generator; never built in, never shown.
    std::optional<std::uint32_t> polynomial;
    CheckWordForm checkWordForm = CheckWordForm::Crc;
    // Z: random unless fixed; sent as hex digits or as 0x30 + each nibble.
    std::optional<std::uint8_t> fixedZ;
    bool zHexDigits = true;
    // A random Z from this seed, else from the system.
    std::optional<std::uint64_t> randomSeed;
};
