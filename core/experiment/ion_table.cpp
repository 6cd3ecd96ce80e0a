/*
 * Finds an ion by its command name, ignoring case, and gives an ion's reversal potential in
 * millivolts from the model's Nernst potential.
 */
#include "ion_table.h"

#include "text/text_case.h"

namespace tav {

std::optional<Ion> IonNamed(std::string_view name) {
    for (const IonRow& row : IonTable)
        if (EqualIgnoringCase(row.commandName, name))
            return row.code;
    return std::nullopt;
}

double ReversalPotentialMv(const TModelParameters& model, Ion ion, float external, float internal) {
    // Chloride alone gets valence -1; every other ion is taken as +1.
    const double valence = ion == Ion::Cl ? -1.0 : 1.0;
    return valence * 1000.0 * NernstPotential(model.RTOverF, external, internal);
}

} // namespace tav
