#pragma once

// What a records copy takes from the experiment: the work file's header and channels as the
// copy began, and a load's opened experiment file.

#include "files/data_file.h"
#include "files/experiment_file.h"
#include "records_copy.h"

#include <optional>

namespace tav {

struct RecordsCopy::Files {
    TFileHeader work; // its handle is the experiment's own: Run opens the file again
    TChannels channels{};
    std::optional<LoadSource> load;
};

} // namespace tav
