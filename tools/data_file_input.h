#pragma once

// A data file opened for reading with the program's file routines: its header and channels as
// ReadFileHeader gives them, and its records one at a time.

#include "files/data_file.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace tavsim {

class DataFileInput {
public:
    // Opens `path` and reads its header over a fresh experiment's, as loading does. Throws
    // FileError naming the file and the reason when it cannot be opened, is not a regular file
    // (never waiting on a pipe or device), has no readable header, is refused, or gives a
    // negative record count. The record count is cut to the records the file holds, with a
    // message; that and other messages of the header read go to `sink`.
    DataFileInput(const std::string& path, const tav::WarningSink& sink);
    ~DataFileInput();
    DataFileInput(const DataFileInput&) = delete;
    DataFileInput& operator=(const DataFileInput&) = delete;

    [[nodiscard]] const tav::TFileHeader& Header() const { return header_; }
    [[nodiscard]] const tav::TChannels& Channels() const { return channels_; }

    // Reads record n (1..NumRecords) into `block` and `samples` (channels' ADCScale refreshed).
    // Throws FileError when the file ends before the record does.
    void Read(int32_t n, tav::TAnalysisBlock& block, std::span<int16_t> samples);

    // Where channel k's sample of group i lies in a record: the channel offset the header gives
    // (when it names a place in the group), otherwise the last place less k.
    [[nodiscard]] size_t Position(int channel, int32_t group) const;

    // A channel's value in its units for a stored count, as the cursor readout computes it.
    [[nodiscard]] float Value(int channel, int16_t count) const;

private:
    [[noreturn]] void Refuse(std::string why);

    std::string path_;
    std::FILE* file_ = nullptr;
    tav::TFileHeader header_;
    tav::TChannels channels_{};
};

} // namespace tavsim
