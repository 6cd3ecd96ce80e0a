/*
 * Draws uniform, normal and binomial deviates from one shared 32-bit congruential state, with the
 * log-gamma and tangent helpers that the binomial rejection method needs. Each call advances that
 * state by the uniform draws it makes, so the number of draws a call takes fixes every later
 * value.
 */
#include "deviates.h"

#include <cmath>
#include <numbers>

namespace tav {

float RandomGenerator::UniformDeviate() {
    // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus.
    state_ = state_ * 134775813u + 1u;
    return static_cast<float>(static_cast<double>(state_) * (1.0 / 4294967296.0));
}

float RandomGenerator::GaussianDeviate(float gaussSwitch) {
    if (gaussSwitch != 1.0f)
        return gaussSwitch;
    float a = 0;
    float b = 0;
    float s = 0;
    // Polar method: a pair outside the unit circle is drawn again, and only b's deviate is
    // returned.
    do {
        a = 2.0f * UniformDeviate() - 1.0f;
        b = 2.0f * UniformDeviate() - 1.0f;
        s = a * a + b * b;
    } while (s >= 1.0f || s == 0.0f); // s = 0 would take the logarithm of zero
    return static_cast<float>(b * std::sqrt(-2.0 * std::log(s) / s));
}

float LogGamma(float x) {
    static constexpr double c[6] = {76.18009173,  -86.50532033,   24.01409822,
                                    -1.231739516, 0.120858003e-2, -0.536382e-5};
    double y = static_cast<double>(x) - 1.0;
    double tmp = y + 5.5;
    tmp = (y + 0.5) * std::log(tmp) - tmp;
    double ser = 1.0;
    for (double cj : c) {
        y += 1.0;
        ser += cj / y;
    }
    return static_cast<float>(tmp + std::log(2.50662827465 * ser));
}

float SafeTan(float x) {
    constexpr float halfPi = static_cast<float>(std::numbers::pi / 2);
    auto tan = [](double v) { return std::sin(v) / std::cos(v); };
    if (x == halfPi)
        return static_cast<float>((tan(x + 0.001) + tan(x - 0.001)) * 0.5);
    return static_cast<float>(tan(x));
}

float RandomGenerator::BinomialDeviate(float pp, float n) {
    // Written as !(n > 0) so that a NaN count also gives 0.
    if (!(n > 0) || !std::isfinite(n))
        return 0;
    // A NaN probability becomes 0.
    if (!(pp >= 0))
        pp = 0;
    if (pp > 1)
        pp = 1;
    // The method works with p <= 0.5, and the count is mirrored at the end: with pp = 0.8 and n =
    // 10 it draws with p = 0.2, say 3 successes, and returns 7.
    const float p = pp <= 0.5f ? pp : 1.0f - pp;
    const float am = n * p;
    float result = 0;
    // Counts trials one by one: a fractional n such as 10.7 runs 10 trials.
    if (n <= 25) {
        const int trials = static_cast<int>(n);
        for (int i = 0; i < trials; ++i)
            if (UniformDeviate() < p)
                result += 1;
    } else if (am < 1) {
        // Few successes are expected, so the count is Poisson: uniforms are multiplied until the
        // product falls below exp(-mean), and the count is capped at n.
        const float g = std::exp(-am);
        float t = 1;
        float j = 0;
        for (;;) {
            t *= UniformDeviate();
            if (t < g)
                break;
            j += 1;
            if (j >= n)
                break;
        }
        result = j;
    } else {
        // Rejection method: candidates come from a Lorentzian-shaped curve of width sq around the
        // mean, through the tangent of a uniform angle.
        const float oldg = LogGamma(n + 1.0f);
        const float pc = 1.0f - p;
        const float plog = std::log(p);
        const float pclog = std::log(pc);
        const float sq = std::sqrt(2.0f * am * pc);
        constexpr float pi = static_cast<float>(std::numbers::pi);
        float em = 0;
        for (;;) {
            float u = 0;
            do {
                u = UniformDeviate();
            } while (!(std::fabs(u - 0.5f) > 0.001f));
            const float y = SafeTan(pi * u);
            em = sq * y + am;
            if (em < 0 || em >= n + 1.0f)
                continue;
            em = std::trunc(em);
            const float t = static_cast<float>(
                1.2 * sq * (1.0 + static_cast<double>(y) * y) *
                std::exp(static_cast<double>(oldg) - LogGamma(em + 1.0f) - LogGamma(n - em + 1.0f) +
                         static_cast<double>(em) * plog + static_cast<double>(n - em) * pclog));
            // Accepts with probability t, the ratio of the binomial density to the comparison
            // curve.
            if (!(UniformDeviate() > t))
                break;
        }
        result = em;
    }
    if (p != pp)
        result = n - result;
    return result;
}

} // namespace tav
