/*
 * Maps each drug and each ion enumerator to a pointer to the model member that holds its figures.
 * It also turns the Nernst helper's volts into millivolts, with the sign set by the ion's charge.
 */
#include "model_fields.h"

namespace tav {

TDrug TModelParameters::*DrugField(Drug drug) {
    switch (drug) {
    case Drug::Tub:
        return &TModelParameters::Tub;
    case Drug::TTX:
        return &TModelParameters::TTX;
    case Drug::CTX:
        return &TModelParameters::CTX;
    case Drug::NEO:
        return &TModelParameters::NEO;
    case Drug::DAP:
        return &TModelParameters::DAP;
    case Drug::SUX:
        return &TModelParameters::SUX;
    }
    // Reached only for a value outside the enumeration, and then falls back to Tub.
    return &TModelParameters::Tub;
}

TIonChannel TModelParameters::*IonField(Ion ion) {
    switch (ion) {
    case Ion::Na:
        return &TModelParameters::Na;
    case Ion::K:
        return &TModelParameters::K;
    case Ion::Cl:
        return &TModelParameters::Cl;
    case Ion::Ca:
        return &TModelParameters::Ca;
    case Ion::Mg:
        return &TModelParameters::Mg;
    }
    // Reached only for a value outside the enumeration, and then falls back to Na.
    return &TModelParameters::Na;
}

double ReversalPotentialMv(const TModelParameters& model, Ion ion, float external, float internal) {
    // Chloride's negative charge flips the sign: with 110 mM outside and 4 mM inside, ln(110/4) is
    // positive, so the potential is negative.
    const double valence = ion == Ion::Cl ? -1.0 : 1.0;
    return valence * 1000.0 * NernstPotential(model.RTOverF, external, internal);
}

} // namespace tav
