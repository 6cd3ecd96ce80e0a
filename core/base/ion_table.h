#pragma once

// The five external ions the student can change: one row each, read by the ion dialog, the
// status memo and tavsim.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

enum class Ion : uint8_t { Na, K, Cl, Ca, Mg };

struct IonRow {
    Ion code;
    std::string_view commandName; // tavsim's --ion name (any case)
    std::string_view name;        // the ion dialog's row label
    std::string_view memoFormat;  // status memo line of the external mmol/l; empty: no line
};

// In the order the ion dialog reads its external boxes, which is also the memo's order.
inline constexpr std::array<IonRow, 5> IonTable = {{
    {Ion::Na, "na", "Na", "[Na]= %.1f mM"},
    {Ion::K, "k", "K", "[K]= %.1f mM"},
    {Ion::Cl, "cl", "Cl", ""},
    {Ion::Ca, "ca", "Ca", "[Ca]= %.1f mM"},
    {Ion::Mg, "mg", "Mg", "[Mg]= %.1f mM"},
}};

[[nodiscard]] constexpr size_t IndexOf(Ion ion) {
    return static_cast<size_t>(ion);
}

// An external concentration as typed for one ion ("0.5", " 2,5 mM" after decimal commas are
// made points).
struct TypedIon {
    Ion ion;
    std::string text;
};

// The ion whose command name is `name`, in any case.
[[nodiscard]] std::optional<Ion> IonNamed(std::string_view name);

} // namespace tav
