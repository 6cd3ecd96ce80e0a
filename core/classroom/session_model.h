#pragma once

// What a student's session makes of the model: its starting bath and its preparation.

#include "model/model_parameters.h"
#include "model/preparation.h"
#include "scenario_session.h"

#include <optional>

namespace tav {

// Sets the scenario's starting bath on `model`: its drugs and external ions (nothing else
// changes). Returns the hidden drug's doses (summed into the model) when there is one.
std::optional<HiddenDrugDoses> ApplyStartingBath(const ScenarioSession& session,
                                                 TModelParameters& model);

// The usual preparation of the session (SetModelDefaults with its variation), at the starting
// bath: what a student's first sweep is made from.
[[nodiscard]] TModelParameters StartingModel(const ScenarioSession& session);

} // namespace tav
