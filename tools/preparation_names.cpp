/*
 * Maps the command line's drug and ion names, compared without regard to case, onto the model:
 * FindDrug returns a member pointer to the matching TDrug field, and FindIon returns an index into
 * DialogIons.
 */
#include "preparation_names.h"

#include <cctype>
#include <string>

namespace tavsim {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

tav::TDrug tav::TModelParameters::*FindDrug(std::string_view name) {
    using M = tav::TModelParameters;
    const struct {
        std::string_view name;
        tav::TDrug M::*field;
    } drugs[] = {{"tub", &M::Tub}, {"ttx", &M::TTX}, {"ctx", &M::CTX},
                 {"neo", &M::NEO}, {"dap", &M::DAP}, {"sux", &M::SUX}};
    const std::string key = Lower(name);
    for (const auto& d : drugs)
        if (d.name == key)
            return d.field;
    return nullptr;
}

int FindIon(std::string_view name) {
    constexpr std::string_view ions[] = {"na", "k", "cl", "ca", "mg"};
    const std::string key = Lower(name);
    // The bound 5 matches both ions and DialogIons; "CL" lowers to "cl" and returns 2, which picks
    // Cl there.
    for (int i = 0; i < 5; ++i)
        if (ions[i] == key)
            return i;
    return -1;
}

} // namespace tavsim
