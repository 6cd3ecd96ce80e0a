#pragma once

// What changed in the experiment: one count per facet, grown by every operation that changes
// that facet. A view keeps the counts it last rendered and renders again when one it shows has
// grown, so no view depends on a handler remembering to refresh it.

#include <cstdint>

namespace tav {

struct Revisions {
    uint64_t records = 0;     // the stored records, their number and their labels
    uint64_t selection = 0;   // the selected record
    uint64_t preparation = 0; // the model: drugs, ions, temperature, its normal copy
    uint64_t stimulus = 0;    // the stimulus controls
    uint64_t file = 0;        // the experiment file's name, unsaved records, the comment line
    uint64_t log = 0;         // the experiment log and the refused log
    uint64_t scenario = 0;    // the scenario running: its instructions, locks and unknown drug
    uint64_t layout = 0;      // a fresh or loaded experiment: displays start over

    bool operator==(const Revisions&) const = default;
};

} // namespace tav
