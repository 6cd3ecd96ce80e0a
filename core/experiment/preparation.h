#pragma once

// Drugs and ions applied to the model: the wash and the status memo's lines, by the drug and ion
// tables.

#include "model/model_parameters.h"

#include <string>
#include <vector>

namespace tav {

// All six drugs to 0, suxamethonium occupancy to 0 and receptor availability to 1.
void RemoveAllDrugs(TModelParameters& model);

// One line per drug (in the memo's order) and external ion whose value differs from `normal`
// (exact comparison): "Tub= %.4gM", "[Na]= %.1fM", ...
[[nodiscard]] std::vector<std::string> StatusLines(const TModelParameters& model,
                                                   const TModelParameters& normal);

} // namespace tav
