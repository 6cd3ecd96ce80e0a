#pragma once

// An experiment file opened for reading only, for showing, exporting and analysing what it
// holds without loading it: its header and channels as ReadFileHeader gives them over a fresh
// experiment's, its record count cut to the records it holds, and its records one at a time.
// It can also read the experiment's own work file, through the experiment's open handle,
// without touching the experiment's buffer, block or channels.

#include "base/file_error.h"
#include "experiment.h"
#include "files/data_file.h"
#include "files/file_ptr.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace tav {

class ExperimentFileReader {
public:
    // Opens `path` (never waiting on a pipe or device). Fails NotOpened or Refused when it cannot
    // be opened or is not a regular file, Refused when its header is refused or gives a negative
    // record count (the reason names the file where the header routine's own message does). A
    // record count larger than the file holds is cut, with a message; that and the header read's
    // other messages go to `sink`.
    [[nodiscard]] static FileResultOf<ExperimentFileReader> Open(const std::filesystem::path& path,
                                                                 const WarningSink& sink);
    // The experiment's work file as it stands; valid while the experiment keeps it open.
    [[nodiscard]] static ExperimentFileReader Over(const Experiment& experiment);

    [[nodiscard]] const TFileHeader& Header() const { return header_; }
    [[nodiscard]] const TChannels& Channels() const { return channels_; }

    // Reads record n (1..NumRecords) into `block` and `samples`, refreshing the channels'
    // ADCScale. NotRead when the file ends before the record does.
    [[nodiscard]] FileResult Read(int32_t n, TAnalysisBlock& block, std::span<int16_t> samples);

    // Where channel k's sample of group i lies in a record (SamplePosition).
    [[nodiscard]] size_t Position(int channel, int32_t group) const;

    // A channel's value in its units for a stored count, as recorded: the display's zero level
    // (the readout's reference) does not move it.
    [[nodiscard]] float Value(int channel, int16_t count) const;

private:
    ExperimentFileReader() = default;

    FilePtr file_; // owned when opened here; empty over the work file
    TFileHeader header_;
    TChannels channels_{};
};

} // namespace tav
