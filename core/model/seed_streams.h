#pragma once

// Random streams drawn from a student's seed. Each purpose has a stream of its own, so that what
// one draws never shifts another: the preparation's variation and the hidden drug are drawn
// apart from the sweeps' generator, whose state each record takes afresh from the seed and its
// record number (the same seed and actions give the same records, and an experiment opened
// again goes on where it stopped).

#include <cstdint>

namespace tav {

// What a stream is for; part of the stream's start.
enum class SeedPurpose : uint64_t { Sweep = 1, Variation = 2, UnknownDrug = 3 };

// A 64-bit splitmix generator started from the seed and the purpose.
class SeedStream {
public:
    SeedStream(uint32_t seed, SeedPurpose purpose);
    uint64_t Next();
    // Uniform in [0, 1).
    double Uniform();
    // Uniform in [centre - halfWidth, centre + halfWidth).
    double Around(double centre, double halfWidth);

private:
    uint64_t state_;
};

// The sweep generator's state at the start of record `record` under `seed`.
[[nodiscard]] uint32_t SweepGeneratorState(uint32_t seed, int32_t record);

} // namespace tav
