#pragma once

// The simulated preparation: ions, drugs, membrane, release and integration state. Units are SI
// (V, A, S, F, s), ions in mmol/l, drugs in mol/l, geometry in cm.

#include <array>
#include <cstdint>

namespace tav {

struct TIonChannel {
    float Cin = 0;  // mM
    float Cout = 0; // mM
    float G = 0;    // S, in the current sample
    float GMax = 0; // S (chloride: the whole ungated conductance)
    float VRev = 0; // V
    float I = 0;    // A, positive outward
    float m = 0;
    float n = 0;
    float h = 0;
};

struct TDrug {
    float Kd = 0;   // M, half-effect concentration
    float Conc = 0; // M, 0 when absent
};

constexpr int MaxMinis = 101;

struct TModelParameters {
    float Temperature = 0; // deg C
    float RTOverF = 0;     // V
    float FibreLength = 0; // cm
    float FibreRadius = 0; // cm
    float Area = 0;        // cm^2
    float SpecificCm = 0;  // F/cm^2
    float Cm = 0;          // F
    float NoiseAmplitude = 0;
    TIonChannel Na, K, Cl, Ca, Mg, SuxChannel;
    TDrug Tub, NEO, DAP, TTX, CTX, SUX;
    float StimDelay = 0;
    float StimAmplitude = 0; // A, positive depolarises
    float StimDuration = 0;  // s
    float IStim = 0;
    float GEpc = 0;
    float IEpc = 0;
    float VRevEpc = 0;
    float GEvoked = 0;
    float QuantaReleased = 0;
    float GQuantum = 0;
    float GQuantumSD = 0;
    float GaussSwitch = 0;
    float QuantumScale = 1; // this preparation's quantal size against the usual one
    float ReleaseScale = 1; // this preparation's release probability against the usual one
    float RestShift = 0;    // V, this fibre's own shift of the potassium reversal potential
    float TauRise = 0;
    float TauDecay = 0;
    int32_t MiniLast = 0; // index of the last spontaneous quantum, 0..100
    std::array<float, MaxMinis> MiniTime{};
    std::array<float, MaxMinis> MiniAmp{};
    float Vm = 0;
    float ITotal = 0;
    float T = 0;
    float Dt = 0;
    int32_t SampleIndex = 0; // next sample to compute; 0 asks for a new sweep
};

// The model part of a new experiment: constants, normal concentrations, no drugs, Vm at the
// potassium reversal potential. Gates, per-sweep quantities and the clock keep their values.
void SetModelDefaults(TModelParameters& model);

// RT/F in volts at `temperature` deg C, as the model computes it.
[[nodiscard]] float ThermalVoltage(float temperature);

// Nernst potential in volts of a cation (chloride: negate). Ratios that are not positive or not
// finite give NaN, which callers must treat as "no potential".
[[nodiscard]] double NernstPotential(float rtOverF, float cout, float cin);

} // namespace tav
