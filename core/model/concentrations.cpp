#include "concentrations.h"

#include "../text_numbers.h"

#include <algorithm>
#include <limits>

namespace tav {

float TypedConcentration(std::string_view text, float present) {
    constexpr long double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(ExtractFloat(text, present), -largest, largest));
}

void RemoveAllDrugs(TModelParameters& m) {
    for (TDrug* drug : {&m.Tub, &m.TTX, &m.CTX, &m.NEO, &m.DAP, &m.SUX})
        drug->Conc = 0;
    m.SuxChannel.m = 0;
    m.SuxChannel.h = 1.0f;
}

std::vector<std::string> StatusLines(const TModelParameters& m, const TModelParameters& normal) {
    const struct {
        const char* format;
        float value;
        float normalValue;
    } rows[] = {
        {"Tub= %.4gM", m.Tub.Conc, normal.Tub.Conc}, {"TTX= %.4gM", m.TTX.Conc, normal.TTX.Conc},
        {"CTX= %.4gM", m.CTX.Conc, normal.CTX.Conc}, {"DAP= %.4gM", m.DAP.Conc, normal.DAP.Conc},
        {"SUX= %.4gM", m.SUX.Conc, normal.SUX.Conc}, {"NEO= %.4gM", m.NEO.Conc, normal.NEO.Conc},
        {"[Na]= %.1fM", m.Na.Cout, normal.Na.Cout},  {"[K]= %.1fM", m.K.Cout, normal.K.Cout},
        {"[Ca]= %.1fM", m.Ca.Cout, normal.Ca.Cout},  {"[Mg]= %.1fM", m.Mg.Cout, normal.Mg.Cout},
    };
    std::vector<std::string> lines;
    for (const auto& row : rows)
        if (row.value != row.normalValue)
            lines.push_back(FormatText(row.format, {static_cast<long double>(row.value)}));
    return lines;
}

} // namespace tav
