/*
 * Finds a drug's row in DrugTable by its code or by its command name in any case.
 */
#include "drug_table.h"

#include "text/text_case.h"

namespace tav {

const DrugRow& RowOf(Drug drug) {
    for (const DrugRow& row : DrugTable)
        if (row.code == drug)
            return row;
    // With no matching code, the first row (Tub) is returned.
    return DrugTable[0];
}

std::optional<Drug> DrugNamed(std::string_view name) {
    for (const DrugRow& row : DrugTable)
        if (EqualIgnoringCase(row.commandName, name))
            return row.code;
    return std::nullopt;
}

} // namespace tav
