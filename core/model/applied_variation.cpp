#include "applied_variation.h"

#include "seed_streams.h"

#include <cmath>
#include <numbers>

namespace tav {

PreparationVariation DrawVariation(uint32_t seed) {
    SeedStream stream(seed, SeedPurpose::Variation);
    PreparationVariation v;
    v.restShiftMv = stream.Around(0, RestShiftRangeMv);
    v.quantumScale = stream.Around(1, QuantalSizeRange);
    v.releaseScale = stream.Around(1, ReleaseRange);
    v.resistanceScale = stream.Around(1, ResistanceRange);
    return v;
}

void ApplyVariation(TModelParameters& m, const PreparationVariation& v) {
    if (v == PreparationVariation{})
        return;
    // The potassium reversal potential, and with it the rest, moves by the shift.
    m.K.Cin = static_cast<float>(m.K.Cin * std::exp(-v.restShiftMv * 1e-3 / m.RTOverF));
    m.K.VRev = static_cast<float>(std::log(m.K.Cout / m.K.Cin) * m.RTOverF);
    m.Vm = m.K.VRev;
    m.RestShift = static_cast<float>(v.restShiftMv * 1e-3);
    m.QuantumScale = static_cast<float>(v.quantumScale);
    m.ReleaseScale = static_cast<float>(v.releaseScale);
    // Every conductance grows with the membrane's area, so the resistance falls as it grows.
    m.FibreLength = static_cast<float>(m.FibreLength / v.resistanceScale);
    m.Area = static_cast<float>(2 * std::numbers::pi * m.FibreRadius * m.FibreLength);
    m.Cm = m.SpecificCm * m.Area;
}

} // namespace tav
