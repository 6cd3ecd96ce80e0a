/*
 * Computes the thermal voltage, the Nernst potential and the defaults of a new experiment.
 * SetModelDefaults sets the temperature before RTOverF, the geometry before area and capacitance,
 * and the potassium concentrations before potassium's reversal potential and the resting Vm. Each
 * derived field is thus computed only after the fields it reads.
 */
#include "model_parameters.h"

#include <cmath>
#include <numbers>

namespace tav {

float ThermalVoltage(float temperature) {
    return static_cast<float>((temperature + 273.0f) * 0.02354f * (1.0f / 273.0f));
}

double NernstPotential(float rtOverF, float cout, float cin) {
    const double ratio = static_cast<double>(cout) / static_cast<double>(cin);
    // A zero or negative ratio, or an infinite one from a zero inner concentration, gives NaN
    // rather than a logarithm error.
    if (!(ratio > 0) || !std::isfinite(ratio))
        return std::nan("");
    return static_cast<double>(rtOverF) * std::log(ratio);
}

void SetModelDefaults(TModelParameters& model) {
    model.Temperature = 20;
    model.RTOverF = ThermalVoltage(model.Temperature);
    model.FibreLength = 0.005f;
    model.FibreRadius = 0.002f;
    model.Area = static_cast<float>(2 * std::numbers::pi * model.FibreRadius * model.FibreLength);
    model.SpecificCm = 1e-6f;
    model.Cm = model.SpecificCm * model.Area;
    model.Na.Cin = 12;
    model.Na.Cout = 145;
    model.K.Cin = 140;
    model.K.Cout = 5;
    model.Cl.Cout = 110;
    model.Cl.Cin = 4;
    // ln(5/140) is negative, so the rest lies below zero, near RTOverF times -3.3.
    model.K.VRev = static_cast<float>(std::log(model.K.Cout / model.K.Cin) * model.RTOverF);
    model.Vm = model.K.VRev;
    model.SuxChannel.m = 0;
    // h starts at 1, so the suxamethonium channel begins with no desensitisation.
    model.SuxChannel.h = 1;
    model.Ca.Cout = 2;
    model.Mg.Cout = 1;
    // The references write each drug's Kd and a zero concentration straight into the model.
    const struct {
        TDrug& drug;
        float kd;
    } drugs[] = {{model.Tub, 5e-7f}, {model.NEO, 2e-7f},   {model.DAP, 1e-6f},
                 {model.TTX, 1e-7f}, {model.CTX, 2.5e-7f}, {model.SUX, 1e-6f}};
    for (const auto& d : drugs) {
        d.drug.Conc = 0;
        d.drug.Kd = d.kd;
    }
    model.StimAmplitude = -2e-9f;
    model.StimDuration = 0.001f;
    model.GaussSwitch = 1;
    model.QuantumScale = 1;
    model.ReleaseScale = 1;
    model.RestShift = 0;
}

} // namespace tav
