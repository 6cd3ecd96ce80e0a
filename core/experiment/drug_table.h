#pragma once

// The six drugs the student can apply: one row each, read by the Drugs menu, the concentration
// dialog, the wash, the status memo and tavsim.

#include "model/model_parameters.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tav {

enum class Drug : uint8_t { Tub, TTX, CTX, NEO, DAP, SUX };

struct DrugRow {
    Drug code;
    std::string_view commandName; // tavsim's --drug name (any case)
    std::string_view menuCaption; // the Drugs menu item
    std::string_view dialogName;  // the concentration dialog's drug label
    std::string_view memoFormat;  // status memo line, of the concentration in mol/l
    int memoOrder;                // place of the line in the status memo (0 first)
    TDrug TModelParameters::*field;
};

// In the Drugs menu's order. The memo lists them in memoOrder (Tub, TTX, CTX, DAP, SUX, NEO).
inline constexpr std::array<DrugRow, 6> DrugTable = {{
    {Drug::Tub, "tub", "Tubocurarine", "Tubocurarine", "Tub= %.4gM", 0, &TModelParameters::Tub},
    {Drug::TTX, "ttx", "Tetrodotoxin", "Tetrodotoxin", "TTX= %.4gM", 1, &TModelParameters::TTX},
    {Drug::CTX, "ctx", "Mu-Conotoxin", "Mu-Conotoxin", "CTX= %.4gM", 2, &TModelParameters::CTX},
    {Drug::NEO, "neo", "Neostigmine", "Neostigmine", "NEO= %.4gM", 5, &TModelParameters::NEO},
    {Drug::DAP, "dap", "3,4 Diaminopyridine", "3,4-diaminopyridine", "DAP= %.4gM", 3,
     &TModelParameters::DAP},
    {Drug::SUX, "sux", "Suxamethonium", "Suxamethonium", "SUX= %.4gM", 4, &TModelParameters::SUX},
}};

[[nodiscard]] const DrugRow& RowOf(Drug drug);

// The drug whose command name is `name`, in any case.
[[nodiscard]] std::optional<Drug> DrugNamed(std::string_view name);

} // namespace tav
