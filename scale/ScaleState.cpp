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
    if (change.motion) next.FScale.SetMotion(*change.motion);
    if (change.load) next.FScale.SetLoad(*change.load, now);
    Scale& scale = next.FScale;
    const int heaviest = static_cast<int>(MassGrams(next.FLimit.heaviest));
    if (scale.Load() > next.FLimit.heaviest)
        return {false, "the load " + SignedKilogramsText(MassGrams(scale.Load())) + " kg is beyond " +
                           next.FLimit.owner + "'s " + LoadRange(heaviest) + "; set a lighter load first"};
    if (change.zero && !scale.Zero()) {
        const int permille = scale.Settings().zeroRangeTenthsOfPercent;
        return {false, "can't zero " + SignedKilogramsText(MassGrams(scale.Load())) + " kg: a zero works within " +
                           std::to_string(permille / 10) + "." + std::to_string(permille % 10) +
                           " % of capacity around the power-up zero"};
    }
    const int capacity = static_cast<int>(MassGrams(scale.Settings().capacity));
    switch (change.tare) {
    case ScaleChange::Tare::Keep: break;
    case ScaleChange::Tare::Take:
        if (!scale.TakeTare())
            return {false, "can't tare a gross of " + SignedKilogramsText(MassGrams(scale.Gross())) +
                               " kg: a tare is 0 to " + KilogramsText(capacity) + " kg"};
        break;
    case ScaleChange::Tare::Clear: scale.ClearTare(); break;
    case ScaleChange::Tare::Preset:
        if (!scale.PresetTare(change.presetTare))
            return {false, "tare must be true, false or a weight of " + LoadRange(capacity)};
        break;
    }
    *this = std::move(next);
    return {};
}
