#pragma once

// Drug and ion concentrations as the student types them, the wash-out, and the status lines of
// everything that differs from the normal preparation.

#include "model_parameters.h"

#include <string>
#include <string_view>
#include <vector>

namespace tav {

// The number typed in `text` (units ignored), or `present` when the text holds none. Values
// beyond the float range are held at its largest magnitude.
[[nodiscard]] float TypedConcentration(std::string_view text, float present);

// All six drugs to 0, suxamethonium occupancy to 0 and receptor availability to 1.
void RemoveAllDrugs(TModelParameters& model);

// One line per drug (Tub, TTX, CTX, DAP, SUX, NEO) and external ion (Na, K, Ca, Mg) whose value
// differs from `normal`: "Tub= %.4gM", "[Na]= %.1fM", ...
[[nodiscard]] std::vector<std::string> StatusLines(const TModelParameters& model,
                                                   const TModelParameters& normal);

} // namespace tav
