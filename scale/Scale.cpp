/*
 * Turns one load, kept as a mass, into what a scale shows: motion, zero, tare, limits and rounded
 * readings. SetLoad starts a settling time that InMotion and StableFrom compare with the caller's
 * `now`, so time passes only through arguments. The motion band and the overload margins are
 * counted in the division CurrentDivision picks, and so shift with the unit shown. Zero and
 * TakeTare don't look at motion; RunKey does so before it calls them.
 */
#include "Scale.h"

#include "Wide.h"

#include <algorithm>

namespace {

Wide Magnitude(Wide v) { return v < 0 ? -v : v; }

// A division as the fraction of nanograms it spans: exact for every unit and
// for decimals either side of zero.
struct Step {
    Wide nanograms;  // numerator
    Wide per;        // denominator
};

Step StepOf(const Division& d, Unit unit) {
    return {Wide(d.factor) * NanogramsPer(unit) * PowerOfTen(-d.decimals), PowerOfTen(d.decimals)};
}

}  // namespace

Scale::Scale(const ScaleSettings& settings)
    : FSettings(settings), FUnit(settings.unit), FPieceWeight(settings.pieceWeight) {}

void Scale::SetLoad(Mass load, TimePoint now) {
    load = std::clamp(load, -HeaviestLoad, HeaviestLoad);
    const Wide change = Magnitude(Wide(load) - FLoad);
    // Each load is compared with the one before, so a slow creep in steps within the band never
    // restarts settling. Such a step leaves a running deadline as it is.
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

// The later of `now` and both deadlines; InMotion compares strictly, so the scale is already
// stable at that very moment. Forced motion has no end to name.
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
    // The finest d' = f × 10^-k of the unit shown that is at least d.
    const Step configured = StepOf(FSettings.division, FSettings.unit);
    // Steps run upward from 0.000001, so the first that fits is the finest. A division of 0.005 kg
    // shown in g passes 0.5, 1 and 2 and stops at {5, 0}.
    for (int k = Division::MaxDecimals; k >= Division::MinDecimals; --k)
        for (int f : {1, 2, 5}) {
            const Step candidate = StepOf({f, k}, FUnit);
            if (candidate.nanograms * configured.per >= configured.nanograms * candidate.per) return {f, k};
        }
    return {5, Division::MinDecimals};
}

Mass Scale::Divisions(long long count) const {
    const Step d = StepOf(CurrentDivision(), FUnit);
    return static_cast<Mass>(DivideRounded(Wide(count) * d.nanograms, d.per));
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
    // Measured from the first zero taken since power-up, not the latest, so repeated zeroing can't
    // creep beyond the range. A setting of 20 allows 2% of capacity either way.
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

bool Scale::TakeTare() {
    if (!PresetTare(Gross())) return false;
    // PresetTare marks what it stores as preset, so the flag is cleared after it for a weighed
    // tare.
    FTarePreset = false;
    return true;
}

Scale::Limit Scale::PresetLimit(Mass tare) const {
    if (tare > FSettings.capacity) return Limit::Above;
    if (tare < 0) return Limit::Below;
    return Limit::Within;
}

bool Scale::PresetTare(Mass tare) {
    if (PresetLimit(tare) != Limit::Within) return false;
    FTare = tare;
    FTareActive = true;
    FTarePreset = true;
    return true;
}

bool Scale::Overload() const {
    return Wide(Gross()) > Wide(FSettings.capacity) + Divisions(FSettings.overloadDivisions);
}

bool Scale::Underload() const { return Gross() < -Divisions(FSettings.underloadDivisions); }

bool Scale::CentreOfZero() const {
    const Step d = StepOf(CurrentDivision(), FUnit);
    // Multiplied out to stay in whole numbers: with 25 hundredths and a 5 g division, up to 1.25 g
    // either way counts as zero.
    return Magnitude(Gross()) * 100 * d.per <= Wide(FSettings.centreOfZeroHundredths) * d.nanograms;
}

Reading Scale::ReadingOf(Mass mass, bool finer) const {
    Division d = CurrentDivision();
    if (finer || FHighResolution) d = d.Finer();
    const Step step = StepOf(d, FUnit);
    // Counts whole divisions first; the factor comes after: 1.2534 kg at {5, 3} is 250.68 steps,
    // rounded to 251, and reads as 1255 counts, 1.255.
    const Wide steps = DivideRounded(Wide(mass) * step.per, step.nanograms);
    // A division coarser than the unit reads as whole units, its zeros written out.
    if (d.decimals < 0) return {static_cast<std::int64_t>(steps * d.factor * PowerOfTen(-d.decimals)), 0};
    return {static_cast<std::int64_t>(steps * d.factor), d.decimals};
}

Reading Scale::Pieces() const {
    if (!FPieceWeight || *FPieceWeight <= 0) return {0, 0};
    return {static_cast<std::int64_t>(DivideRounded(Net(), *FPieceWeight)), 0};
}

Reading Scale::DivisionReading() const {
    const Division d = CurrentDivision();
    if (d.decimals < 0) return {static_cast<std::int64_t>(d.factor * PowerOfTen(-d.decimals)), 0};
    return {d.factor, d.decimals};
}

KeyResult Scale::RunKey(Key key, TimePoint now) {
    // Checked before motion, so Print and Home answer NoFunction even while the load moves.
    if (key != Key::Tare && key != Key::Zero) return KeyResult::NoFunction;
    if (InMotion(now)) return KeyResult::Refused;
    const bool done = key == Key::Tare ? TakeTare() : Zero();
    return done ? KeyResult::Done : KeyResult::Refused;
}
