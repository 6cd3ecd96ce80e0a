/*
 * Derives independent streams from a student's seed: the constructor puts the purpose above the
 * seed's 32 bits before mixing, Next adds a fixed step and mixes, and Uniform and Around scale
 * Next's output.
 */
#include "seed_streams.h"

namespace tav {

namespace {

uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr uint64_t Golden = 0x9E3779B97F4A7C15ull;

} // namespace

SeedStream::SeedStream(uint32_t seed, SeedPurpose purpose)
    : state_(Mix((static_cast<uint64_t>(purpose) << 32 | seed) + Golden)) {}

uint64_t SeedStream::Next() {
    state_ += Golden;
    return Mix(state_);
}

double SeedStream::Uniform() {
    // Keeps the top 53 bits and multiplies by 2^-53, so the result lies in [0, 1).
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double SeedStream::Around(double centre, double halfWidth) {
    return centre + (2 * Uniform() - 1) * halfWidth;
}

uint32_t SweepGeneratorState(uint32_t seed, int32_t record) {
    SeedStream stream(seed, SeedPurpose::Sweep);
    const uint64_t recordPart = static_cast<uint32_t>(record);
    // Mixes the record into the stream's first draw, so the same seed and record always give the
    // same state.
    return static_cast<uint32_t>(Mix(stream.Next() ^ (recordPart * Golden)) >> 32);
}

} // namespace tav
