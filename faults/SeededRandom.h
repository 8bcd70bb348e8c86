#pragma once

#include <cstdint>
#include <optional>

// Every random choice a fault makes comes from here. The draws for one
// outgoing string depend on the seed, the stream and its index alone, so
// the same seed and the same requests give the same faults however the
// replies and unasked frames interleave in time. The arithmetic is our own
// (splitmix64), so the sequence is the same with every compiler and library.
class SeededRandom {
public:
    // The given seed, or one picked at random.
    explicit SeededRandom(std::optional<std::uint64_t> seed = std::nullopt);

    std::uint64_t Seed() const { return FSeed; }

    // One string's draws: `stream` tells replies, unasked output, garbage
    // and noise apart; `index` counts within it.
    class Draws {
    public:
        Draws(std::uint64_t seed, std::uint64_t stream, std::uint64_t index);
        std::uint64_t Next();
        // Uniform in [0, 1).
        double Unit();
        // Uniform in [0, bound); 0 when bound is 0.
        std::uint64_t Below(std::uint64_t bound);
        // True with probability p.
        bool Chance(double p) { return p > 0 && Unit() < p; }

    private:
        std::uint64_t FState;
    };

    Draws For(std::uint64_t stream, std::uint64_t index) const { return Draws(FSeed, stream, index); }

private:
    std::uint64_t FSeed;
};
