#pragma once

// The six drugs the student can apply: one row each, read by the Drugs menu, the concentration
// dialog, the wash, the status memo and tavsim.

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
};

// In the Drugs menu's order. The memo lists them in memoOrder (Tub, TTX, CTX, DAP, SUX, NEO).
inline constexpr std::array<DrugRow, 6> DrugTable = {{
    {Drug::Tub, "tub", "Tubocurarine", "Tubocurarine", "Tub= %.4gM", 0},
    {Drug::TTX, "ttx", "Tetrodotoxin", "Tetrodotoxin", "TTX= %.4gM", 1},
    {Drug::CTX, "ctx", "Mu-Conotoxin", "Mu-Conotoxin", "CTX= %.4gM", 2},
    {Drug::NEO, "neo", "Neostigmine", "Neostigmine", "NEO= %.4gM", 5},
    {Drug::DAP, "dap", "3,4 Diaminopyridine", "3,4-diaminopyridine", "DAP= %.4gM", 3},
    {Drug::SUX, "sux", "Suxamethonium", "Suxamethonium", "SUX= %.4gM", 4},
}};

[[nodiscard]] const DrugRow& RowOf(Drug drug);

// The drug whose command name is `name`, in any case.
[[nodiscard]] std::optional<Drug> DrugNamed(std::string_view name);

// The unknown drug as the student sees it: in the Drugs menu, the memo and the log.
inline constexpr std::string_view UnknownDrugLabel = "Drug X";
inline constexpr std::string_view UnknownDrugMemoFormat = "X= %.4gM";
inline constexpr std::string_view UnknownDrugLogName = "drug X";

} // namespace tav
