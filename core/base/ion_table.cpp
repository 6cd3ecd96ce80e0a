/*
 * Finds an ion by its command name, comparing without case, in table order.
 */
#include "ion_table.h"

#include "text/text_case.h"

namespace tav {

std::optional<Ion> IonNamed(std::string_view name) {
    for (const IonRow& row : IonTable)
        if (EqualIgnoringCase(row.commandName, name))
            return row.code;
    return std::nullopt;
}

} // namespace tav
