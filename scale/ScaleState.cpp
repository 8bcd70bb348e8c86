/*
 * Applies a requested change to the scale as a whole or not at all. Apply copies the state, runs
 * the parts on the copy in a fixed order and moves the copy back only when no step has refused.
 * The load check, the zero and the tare are steps of their own, called on the copy, and each hands
 * back an Outcome whose message Apply passes on unchanged.
 */
#include "ScaleState.h"

#include "Grams.h"
#include "WeightText.h"

ScaleState::ScaleState(const ScaleSettings& settings, LoadLimit limit, Mass load, char separator)
    : FScale(settings), FLimit(std::move(limit)), FSeparator(separator) {
    FScale.SetLoad(load, TimePoint{});
}

Outcome ScaleState::Apply(const ScaleChange& change, TimePoint now) {
    // Worked on a copy: a refusal halfway leaves this state as it was.
    ScaleState next = *this;
    if (change.limit) next.FLimit = *change.limit;
    if (change.separator) {
        if (*change.separator != '.' && *change.separator != ',')
            return {false, "separator must be \"point\" or \"comma\""};
        next.FSeparator = *change.separator;
    }
    if (change.unit) next.FScale.SetUnit(*change.unit);
    // Two optionals, one in the other: the outer says whether the change touches counting at all,
    // the inner holds the piece weight, and an empty inner one goes back to weighing.
    if (change.pieceWeight) {
        const auto& piece = *change.pieceWeight;
        if (piece && (*piece <= 0 || *piece > FScale.Settings().capacity))
            return {false, "a piece must weigh more than 0 and at most the capacity, " +
                               SignedKilogramsText(MassGrams(FScale.Settings().capacity)) + " kg"};
        next.FScale.SetPieceWeight(piece);
    }
    if (change.motion) next.FScale.SetMotion(*change.motion);
    if (change.load) next.FScale.SetLoad(*change.load, now);
    // Runs even when the change brings no load, since a narrower limit can rule out what already
    // lies there. Limit and load are both set by now, so one change may lower the two together.
    if (Outcome within = next.LoadWithinLimit(); !within.ok) return within;
    if (change.zero)
        if (Outcome zeroed = next.Zero(); !zeroed.ok) return zeroed;
    // After the zero, which clears the tare: the other way round, a tare asked for in the same
    // change would be lost.
    if (Outcome tared = next.Tare(change.tare, change.presetTare); !tared.ok) return tared;
    *this = std::move(next);
    return {};
}

Outcome ScaleState::LoadWithinLimit() const {
    if (FScale.Load() <= FLimit.heaviest) return {};
    return {false, "the load " + SignedKilogramsText(MassGrams(FScale.Load())) + " kg is beyond " + FLimit.owner +
                       "'s " + LoadRange(static_cast<int>(MassGrams(FLimit.heaviest))) + "; set a lighter load first"};
}

Outcome ScaleState::Zero() {
    if (FScale.Zero()) return {};
    // Split by hand into whole percent and tenth: 19 gives "1.9".
    const int permille = FScale.Settings().zeroRangeTenthsOfPercent;
    return {false, "can't zero " + SignedKilogramsText(MassGrams(FScale.Load())) + " kg: a zero works within " +
                       std::to_string(permille / 10) + "." + std::to_string(permille % 10) +
                       " % of capacity around the power-up zero"};
}

Outcome ScaleState::Tare(ScaleChange::Tare tare, Mass preset) {
    const int capacity = static_cast<int>(MassGrams(FScale.Settings().capacity));
    switch (tare) {
    case ScaleChange::Tare::Keep: break;
    case ScaleChange::Tare::Take:
        if (!FScale.TakeTare())
            return {false, "can't tare a gross of " + SignedKilogramsText(MassGrams(FScale.Gross())) +
                               " kg: a tare is 0 to " + KilogramsText(capacity) + " kg"};
        break;
    case ScaleChange::Tare::Clear: FScale.ClearTare(); break;
    case ScaleChange::Tare::Preset:
        if (!FScale.PresetTare(preset))
            return {false, "tare must be true, false or a weight of " + LoadRange(capacity)};
        break;
    }
    return {};
}
