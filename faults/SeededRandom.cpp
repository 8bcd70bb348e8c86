/*
 * Hashes seed, stream and index into a starting state, then steps and mixes that state for each
 * value. Sequences share no state, so extra draws for one string leave the others unchanged.
 */
#include "SeededRandom.h"

#include <random>

namespace {

std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t RandomSeed() {
    std::random_device device;
    // 32 bits: a seed to copy by hand, exact in any JSON reader.
    return device();
}

}  // namespace

SeededRandom::SeededRandom(std::optional<std::uint64_t> seed) : FSeed(seed ? *seed : RandomSeed()) {}

SeededRandom::Draws::Draws(std::uint64_t seed, std::uint64_t stream, std::uint64_t index)
    : FState(Mix(Mix(seed) ^ Mix(stream + 0x9E3779B97F4A7C15ull) ^ index)) {}

std::uint64_t SeededRandom::Draws::Next() {
    FState += 0x9E3779B97F4A7C15ull;
    return Mix(FState);
}

// The top 53 bits fit a double exactly, and the scaling keeps the result below 1.
double SeededRandom::Draws::Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

std::uint64_t SeededRandom::Draws::Below(std::uint64_t bound) {
    if (bound == 0) return 0;
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = -bound % bound;
    for (;;) {
        const std::uint64_t x = Next();
        // For bound 7 the limit is 2: refusing 0 and 1 leaves a multiple of 7 values.
        if (x >= limit) return x % bound;
    }
}
