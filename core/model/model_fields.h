#pragma once

// Where the model keeps each drug's and each ion's figures, so that the drug and ion tables
// (names and formats only) stay apart from the model.

#include "base/drug_table.h"
#include "base/ion_table.h"
#include "model_parameters.h"

namespace tav {

[[nodiscard]] TDrug TModelParameters::*DrugField(Drug drug);
[[nodiscard]] TIonChannel TModelParameters::*IonField(Ion ion);

[[nodiscard]] inline TDrug& DrugIn(TModelParameters& model, Drug drug) {
    return model.*DrugField(drug);
}
[[nodiscard]] inline const TDrug& DrugIn(const TModelParameters& model, Drug drug) {
    return model.*DrugField(drug);
}
[[nodiscard]] inline TIonChannel& IonIn(TModelParameters& model, Ion ion) {
    return model.*IonField(ion);
}
[[nodiscard]] inline const TIonChannel& IonIn(const TModelParameters& model, Ion ion) {
    return model.*IonField(ion);
}

// The reversal potential (mV) of sodium, potassium or chloride across the membrane for these
// external and internal concentrations, at the bath temperature of `model`; not finite when
// the ratio has no logarithm (a concentration of zero or below).
[[nodiscard]] double ReversalPotentialMv(const TModelParameters& model, Ion ion, float external,
                                         float internal);

} // namespace tav
