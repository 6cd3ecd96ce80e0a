#pragma once

// What a RecordsSource holds: the data file's path and its header and channels as they stood
// (their handle is not used: the analysis opens the file anew).

#include "files/data_file.h"
#include "records_source.h"

#include <filesystem>

namespace tav {

struct RecordsSource::Layout {
    std::filesystem::path path;
    TFileHeader header;
    TChannels channels{};
};

} // namespace tav
