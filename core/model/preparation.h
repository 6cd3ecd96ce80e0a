#pragma once

// Drugs and ions applied to the model: the wash and the status memo's lines, by the drug and ion
// tables.

#include "base/drug_table.h"
#include "model_parameters.h"

#include <optional>
#include <string>
#include <vector>

namespace tav {

// All six drugs to 0, suxamethonium occupancy to 0 and receptor availability to 1.
void RemoveAllDrugs(TModelParameters& model);

// A drug applied both by its own name and as the unknown drug of a scenario, whose model
// concentration is the sum of the two.
struct HiddenDrugDoses {
    Drug drug = Drug::Tub;
    float named = 0;
    float unknown = 0;
};

// One line per drug (in the memo's order) and external ion whose value differs from `normal`
// (exact comparison): "Tub= %.4gM", "[Na]= %.1fM", ... With a hidden drug, its own line tells
// only the dose applied by its name, and "X= %.4gM" after the drugs the unknown's dose.
[[nodiscard]] std::vector<std::string>
StatusLines(const TModelParameters& model, const TModelParameters& normal,
            const std::optional<HiddenDrugDoses>& hidden = std::nullopt);

} // namespace tav
