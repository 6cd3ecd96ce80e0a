#pragma once

// The program's one random generator and the deviates drawn from it. The whole sequence of a run
// is fixed by the order of the draws: the generator starts from state 0, unless an experiment
// with a seed sets each record's start from it (seed_streams.h).

#include <cstdint>

namespace tav {

class RandomGenerator {
public:
    // Uniform in [0, 1]: the 32-bit congruential state over 2^32, rounded to a float (so the
    // rare state just below 2^32 gives 1.0).
    float UniformDeviate();

    // A standard normal deviate when `gaussSwitch` is 1 (two or more uniform draws, the partner
    // deviate discarded), otherwise `gaussSwitch` itself without a draw.
    float GaussianDeviate(float gaussSwitch);

    // Successes in `n` trials of probability `pp`; n need not be whole, nor then the result.
    // A probability outside [0, 1] is clamped to it; a count that is not positive and finite
    // gives 0 without a draw.
    float BinomialDeviate(float pp, float n);

    [[nodiscard]] uint32_t State() const { return state_; }
    void SetState(uint32_t state) { state_ = state; }

private:
    uint32_t state_ = 0;
};

// ln Gamma(x) for x > 0 by the six-term Lanczos series, in double, rounded to a float.
[[nodiscard]] float LogGamma(float x);

// tan x as sin over cos; at the float nearest pi/2 the mean of the tangents 0.001 either side.
[[nodiscard]] float SafeTan(float x);

} // namespace tav
