/*
 * Works out the flicker from the seed and the clock: time is cut into update intervals, and an
 * interval's number picks its draw. No state is kept, so the offset before can simply be drawn
 * again.
 */
#include "Flicker.h"

#include <cstdlib>

namespace {

constexpr std::uint64_t NoiseStream = 4;

long long OffsetAt(const SeededRandom& random, int noiseDivisions, std::uint64_t update) {
    // With 3 divisions the span is 7, and draws 0 to 6 become -3 to 3.
    const auto span = static_cast<std::uint64_t>(2 * noiseDivisions + 1);
    return static_cast<long long>(random.For(NoiseStream, update).Below(span)) - noiseDivisions;
}

}  // namespace

Flicker FlickerAt(const SeededRandom& random, int noiseDivisions, int motionBandDivisions,
                  std::chrono::steady_clock::time_point now) {
    if (noiseDivisions <= 0) return {};
    const auto update = static_cast<std::uint64_t>(now.time_since_epoch() / Flicker::UpdateInterval);
    const long long offset = OffsetAt(random, noiseDivisions, update);
    const long long before = OffsetAt(random, noiseDivisions, update - 1);
    const std::chrono::steady_clock::time_point until{Flicker::UpdateInterval * static_cast<long long>(update + 1)};
    return {offset, std::llabs(offset - before) > motionBandDivisions, until};
}
