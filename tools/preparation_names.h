#pragma once

// The names tavsim accepts for the six drugs and the five external ions, and the fields of the
// model they stand for.

#include "model/model_parameters.h"

#include <array>
#include <string_view>

namespace tavsim {

// tub, ttx, ctx, neo, dap, sux (any case); null for any other name.
[[nodiscard]] tav::TDrug tav::TModelParameters::*FindDrug(std::string_view name);

// The ions in the order the ion dialog reads its boxes: Na, K, Cl, Ca, Mg.
inline constexpr std::array<tav::TIonChannel tav::TModelParameters::*, 5> DialogIons = {
    &tav::TModelParameters::Na, &tav::TModelParameters::K, &tav::TModelParameters::Cl,
    &tav::TModelParameters::Ca, &tav::TModelParameters::Mg};

// Index into DialogIons of na, k, cl, ca, mg (any case); -1 for any other name.
[[nodiscard]] int FindIon(std::string_view name);

} // namespace tavsim
