#include "Scale.h"

#include "Wide.h"

#include <algorithm>

namespace {

Wide Magnitude(Wide v) { return v < 0 ? -v : v; }

}  // namespace

Scale::Scale(const ScaleSettings& settings) : FSettings(settings), FUnit(settings.unit) {}

void Scale::SetLoad(Mass load, TimePoint now) {
    load = std::clamp(load, -HeaviestLoad, HeaviestLoad);
    const Wide change = Magnitude(Wide(load) - FLoad);
    if (change > Divisions(FSettings.motionBandDivisions)) {
        const bool large = change > Divisions(FSettings.largeChangeDivisions);
        FSettledAt = now + (large ? FSettings.settleTimeLarge : FSettings.settleTime);
    }
    FLoad = load;
}

bool Scale::InMotion(TimePoint now) const {
    switch (FMotion) {
    case MotionMode::On: return true;
    case MotionMode::Off: return false;
    case MotionMode::Auto: break;
    }
    return (FSettledAt && now < *FSettledAt) || (FNoiseUnsteadyUntil && now < *FNoiseUnsteadyUntil);
}

void Scale::SetNoise(Mass offset, std::optional<TimePoint> unsteadyUntil) {
    FNoise = offset;
    FNoiseUnsteadyUntil = unsteadyUntil;
}

std::optional<Scale::TimePoint> Scale::StableFrom(TimePoint now) const {
    if (FMotion == MotionMode::On) return std::nullopt;
    if (FMotion != MotionMode::Auto) return now;
    TimePoint stable = now;
    if (FSettledAt && *FSettledAt > stable) stable = *FSettledAt;
    if (FNoiseUnsteadyUntil && *FNoiseUnsteadyUntil > stable) stable = *FNoiseUnsteadyUntil;
    return stable;
}

Division Scale::CurrentDivision() const {
    if (FUnit == FSettings.unit) return FSettings.division;
    // d' = f × per(u) / 10^k must be at least d = factor × per(unit) / 10^decimals.
    const Division& d = FSettings.division;
    const Wide configured = Wide(d.factor) * NanogramsPer(FSettings.unit);
    for (int k = Division::MaxDecimals; k >= 0; --k)
        for (int f : {1, 2, 5})
            if (Wide(f) * NanogramsPer(FUnit) * PowerOfTen(d.decimals) >= configured * PowerOfTen(k))
                return {f, k};
    return {5, 0};
}

Mass Scale::Divisions(long long count) const {
    const Division d = CurrentDivision();
    return static_cast<Mass>(
        DivideRounded(Wide(count) * d.factor * NanogramsPer(FUnit), PowerOfTen(d.decimals)));
}

Mass Scale::DivisionMass() const { return Divisions(1); }

void Scale::PowerUp() {
    FPowerUpZeroDone = false;
    FZeroReference = 0;
    FPowerUpZero = 0;
    ClearTare();
}

Scale::Limit Scale::ZeroLimit() const {
    const Wide range = Wide(FSettings.capacity) * FSettings.zeroRangeTenthsOfPercent / 1000;
    const Wide offset = Wide(FLoad) - FPowerUpZero;
    if (offset > range) return Limit::Above;
    if (offset < -range) return Limit::Below;
    return Limit::Within;
}

bool Scale::Zero() {
    if (ZeroLimit() != Limit::Within) return false;
    FZeroReference = FLoad;
    if (!FPowerUpZeroDone) FPowerUpZero = FLoad;
    FPowerUpZeroDone = true;
    ClearTare();
    return true;
}

Scale::Limit Scale::TareLimit() const { return PresetLimit(Gross()); }

bool Scale::TakeTare() { return PresetTare(Gross()); }

Scale::Limit Scale::PresetLimit(Mass tare) const {
    if (tare > FSettings.capacity) return Limit::Above;
    if (tare < 0) return Limit::Below;
    return Limit::Within;
}

bool Scale::PresetTare(Mass tare) {
    if (PresetLimit(tare) != Limit::Within) return false;
    FTare = tare;
    FTareActive = true;
    return true;
}

bool Scale::Overload() const {
    return Wide(Gross()) > Wide(FSettings.capacity) + Divisions(FSettings.overloadDivisions);
}

bool Scale::Underload() const { return Gross() < -Divisions(FSettings.underloadDivisions); }

bool Scale::CentreOfZero() const {
    const Division d = CurrentDivision();
    return Magnitude(Gross()) * 100 * PowerOfTen(d.decimals) <=
           Wide(FSettings.centreOfZeroHundredths) * d.factor * NanogramsPer(FUnit);
}

Reading Scale::ReadingOf(Mass mass, bool finer) const {
    Division d = CurrentDivision();
    if (finer || FHighResolution) d = d.Finer();
    const Wide steps =
        DivideRounded(Wide(mass) * PowerOfTen(d.decimals), Wide(d.factor) * NanogramsPer(FUnit));
    return {static_cast<std::int64_t>(steps * d.factor), d.decimals};
}
