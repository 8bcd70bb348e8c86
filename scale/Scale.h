#pragma once

#include "Division.h"
#include "Keys.h"
#include "Reading.h"
#include "ScaleSettings.h"
#include "Unit.h"

#include <chrono>
#include <optional>
#include <string>

enum class MotionMode { Auto, On, Off };

// Faults a scale reports about itself; none by default.
struct ErrorFlags {
    bool ram = false;
    bool rom = false;
    bool eeprom = false;
    bool calibration = false;
};

// The one state every protocol formats: what lies on the platter, the zero,
// the tare, motion, unit, faults, the display and the keys. No clock of its own: every question
// that depends on time is asked at a given moment.
class Scale {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    enum class Limit { Within, Above, Below };

    // Loads are kept within a million kilograms either way, so that no sum of
    // load, zero and tare can overflow.
    static constexpr Mass HeaviestLoad = 1'000'000'000'000'000'000;

    // `settings` must have no Problem().
    explicit Scale(const ScaleSettings& settings = {});

    const ScaleSettings& Settings() const { return FSettings; }

    // What lies on the platter, kept within the heaviest load. A change
    // beyond the motion band starts the settling time at `now` (motion `auto`).
    void SetLoad(Mass load, TimePoint now);
    Mass Load() const { return FLoad; }

    void SetMotion(MotionMode mode) { FMotion = mode; }
    MotionMode Motion() const { return FMotion; }
    bool InMotion(TimePoint now) const;
    // When the reading will be stable: `now` or earlier when it is, nothing
    // when it never will (motion `on`).
    std::optional<TimePoint> StableFrom(TimePoint now) const;

    void SetUnit(Unit unit) { FUnit = unit; }
    Unit CurrentUnit() const { return FUnit; }
    // The division in the unit shown: the configured one in the configured
    // unit, else the smallest 1-2-5 step at least as coarse.
    Division CurrentDivision() const;
    Mass DivisionMass() const;

    // Counting: with a piece weight the scale counts the pieces on it, the
    // net divided by the piece weight; without one it weighs. A piece weighs
    // more than 0 (checked by whoever sets it).
    void SetPieceWeight(std::optional<Mass> weight) { FPieceWeight = weight; }
    const std::optional<Mass>& PieceWeight() const { return FPieceWeight; }
    bool Counting() const { return FPieceWeight.has_value(); }
    // The pieces the net makes, to the nearest whole piece (half away from
    // zero, so a net below zero counts below zero); 0 while weighing.
    Reading Pieces() const;

    // Expanded display: every reading at ten times the resolution.
    void SetHighResolution(bool on) { FHighResolution = on; }
    bool HighResolution() const { return FHighResolution; }

    // A load cell's flicker: the gross reads `offset` off the load, and until
    // `unsteadyUntil` that counts as motion (motion `auto`). Not the load:
    // what the scale was told to hold stays as it was.
    void SetNoise(Mass offset, std::optional<TimePoint> unsteadyUntil);

    ErrorFlags& Errors() { return FErrors; }
    const ErrorFlags& Errors() const { return FErrors; }

    // Zero. Until the first capture after power-up, `PowerUpZeroDone` is false.
    Mass ZeroReference() const { return FZeroReference; }
    bool PowerUpZeroDone() const { return FPowerUpZeroDone; }
    // A scale just switched on, whose zero is not yet captured.
    void PowerUp();
    Limit ZeroLimit() const;
    // Captures the load as zero and clears the tare, when within the zero range.
    bool Zero();

    // Tare: the gross weight to take away. A tare is taken with 0 <= gross <= capacity.
    Limit TareLimit() const;
    bool TakeTare();
    Limit PresetLimit(Mass tare) const;
    bool PresetTare(Mass tare);
    void ClearTare() { FTareActive = false; FTare = 0; }
    bool TareActive() const { return FTareActive; }
    // A tare given as a value rather than taken from the platter.
    bool TarePreset() const { return FTareActive && FTarePreset; }
    Mass Tare() const { return FTare; }

    Mass Gross() const { return FLoad + FNoise - FZeroReference; }
    Mass Net() const { return Gross() - FTare; }
    // Net with a tare, else gross.
    Mass ShownMass() const { return FTareActive ? Net() : Gross(); }

    bool Overload() const;
    bool Underload() const;
    bool OutOfRange() const { return Overload() || Underload(); }
    bool CentreOfZero() const;

    // Values rounded to the division (half away from zero) in the unit shown;
    // `finer` adds the extra digit of the high-resolution commands.
    Reading ReadingOf(Mass mass, bool finer = false) const;
    Reading Shown(bool finer = false) const { return ReadingOf(ShownMass(), finer); }
    Reading GrossReading(bool finer = false) const { return ReadingOf(Gross(), finer); }
    Reading TareReading(bool finer = false) const { return ReadingOf(FTare, finer); }
    Reading CapacityReading() const { return ReadingOf(FSettings.capacity); }
    // The division itself in the unit shown: "0.01", "20".
    Reading DivisionReading() const;

    // A text a host put on the display instead of the weight; nothing while
    // the display shows the weight.
    void ShowText(std::string text) { FDisplayText = std::move(text); }
    void ShowWeight() { FDisplayText.reset(); }
    const std::optional<std::string>& DisplayText() const { return FDisplayText; }

    // What the keys do, as the host last set it.
    void SetKeyMode(KeyMode mode) { FKeyMode = mode; }
    KeyMode Keys() const { return FKeyMode; }
    // The function of `key` on the scale itself, whatever the key mode: the
    // tare key tares and the zero key zeroes a stable reading within their
    // limits; the others have none.
    KeyResult RunKey(Key key, TimePoint now);

private:
    Mass Divisions(long long count) const;

    ScaleSettings FSettings;
    Mass FLoad = 0;
    Mass FZeroReference = 0;
    Mass FPowerUpZero = 0;
    bool FPowerUpZeroDone = true;
    Mass FTare = 0;
    bool FTareActive = false;
    bool FTarePreset = false;
    Unit FUnit;
    MotionMode FMotion = MotionMode::Auto;
    std::optional<TimePoint> FSettledAt;
    Mass FNoise = 0;
    std::optional<TimePoint> FNoiseUnsteadyUntil;
    bool FHighResolution = false;
    std::optional<Mass> FPieceWeight;
    ErrorFlags FErrors;
    std::optional<std::string> FDisplayText;
    KeyMode FKeyMode = KeyMode::Run;
};
