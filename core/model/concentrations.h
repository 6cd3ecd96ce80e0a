#pragma once

// Drug and ion concentrations as the student types them.

#include "model_parameters.h"

#include <string_view>

namespace tav {

// The number typed in `text` (units ignored), or `present` when the text holds none. Values
// beyond the float range are held at its largest magnitude.
[[nodiscard]] float TypedConcentration(std::string_view text, float present);

} // namespace tav
