/*
 * Clears the model of every drug in the drug table and builds the status memo's lines, each a
 * value that differs from the normal model's: drugs in memo order, then the unknown drug, then
 * external ions.
 */
#include "preparation.h"

#include "model_fields.h"

#include "base/drug_table.h"
#include "base/ion_table.h"
#include "text/text_numbers.h"

namespace tav {

void RemoveAllDrugs(TModelParameters& m) {
    for (const DrugRow& row : DrugTable)
        DrugIn(m, row.code).Conc = 0;
    // Occupancy 0 and availability 1 are the suxamethonium channel's drug-free state.
    m.SuxChannel.m = 0;
    m.SuxChannel.h = 1.0f;
}

std::vector<std::string> StatusLines(const TModelParameters& m, const TModelParameters& normal,
                                     const std::optional<HiddenDrugDoses>& hidden) {
    std::vector<std::string> lines;
    auto addIfChanged = [&lines](std::string_view format, float value, float normalValue) {
        if (value != normalValue)
            lines.push_back(FormatText(format, {static_cast<long double>(value)}));
    };
    // Each memo position is tried in turn and the table is searched for its row, so lines follow
    // memoOrder rather than table order.
    for (int place = 0; place < static_cast<int>(DrugTable.size()); ++place)
        for (const DrugRow& row : DrugTable)
            if (row.memoOrder == place) {
                // A hidden drug's line shows only the named dose but is compared with the normal
                // model's whole concentration.
                const bool isHidden = hidden && hidden->drug == row.code;
                addIfChanged(row.memoFormat, isHidden ? hidden->named : DrugIn(m, row.code).Conc,
                             DrugIn(normal, row.code).Conc);
            }
    // Compared with 0, the unknown's line appears only when its dose is nonzero.
    if (hidden)
        addIfChanged(UnknownDrugMemoFormat, hidden->unknown, 0);
    for (const IonRow& row : IonTable)
        if (!row.memoFormat.empty())
            addIfChanged(row.memoFormat, IonIn(m, row.code).Cout, IonIn(normal, row.code).Cout);
    return lines;
}

} // namespace tav
