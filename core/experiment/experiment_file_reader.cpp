/*
 * Opens an experiment file so its records can be read one by one, or reads the experiment's own
 * records through its header and channels. Open starts from a fresh header and channels, so that
 * keys the file lacks keep their defaults. It refuses a file whose header or record count is
 * refused, and warns the rest. Read, Position and Value then all work on the header and channels
 * so obtained.
 */
#include "experiment_file_reader.h"
#include "experiment_state.h"

#include "analysis/record_measurement.h"
#include "files/experiment_file.h"
#include "files/new_experiment.h"
#include "text/text_trim.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tav {

namespace {

// The refusal of `path` for `why`; a file shorter than a header says so instead.
Unexpected<FileError> Refused(const std::filesystem::path& path, std::string why) {
    // A size that cannot be read leaves `why` as given; a 10-byte file reads "(10 of HeaderBytes
    // bytes)", which outranks the reason passed in.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size < static_cast<uintmax_t>(HeaderBytes))
        why = "it is shorter than a data file header (" + std::to_string(size) + " of " +
              std::to_string(HeaderBytes) + " bytes)";
    return Failed(FileFailure::Refused, path, 0, std::move(why));
}

} // namespace

FileResultOf<ExperimentFileReader> ExperimentFileReader::Open(const std::filesystem::path& path,
                                                              const WarningSink& sink) {
    // Keys the file leaves out keep a fresh experiment's values, as loading it would.
    TFileHeader fresh;
    TChannels freshChannels{};
    // The header is reset before the channels, since ResetChannels takes the header it resets them
    // for.
    ResetWorkHeader(fresh);
    ResetChannels(freshChannels, fresh);
    FileResultOf<OpenedDataFile> opened = OpenDataFile(path, fresh, freshChannels);
    if (!opened)
        return Unexpected(std::move(opened.error()));
    const std::vector<std::string>& messages = opened->headerMessages;
    // The last header message is the refusal's reason, trimmed; with no message, a generic one.
    if (!opened->headerRead)
        return Refused(path, messages.empty() ? "its header is refused"
                                              : std::string(TrimBlanks(messages.back())));
    // Header messages reach the sink only once the header is accepted.
    for (const std::string& text : messages)
        Warn(sink, text);

    // Only the records the file holds are read, whatever its header says.
    const RecordCount& count = opened->count;
    if (!count.refusal.empty())
        return Refused(path, count.refusal);
    if (!count.shortfall.empty())
        Warn(sink, path.string() + ": " + count.shortfall + "; " + std::to_string(count.usable) +
                       " shown.");
    ExperimentFileReader reader;
    reader.file_ = std::move(opened->file);
    reader.header_ = std::move(opened->header);
    reader.channels_ = opened->channels;
    // The count is cut to the usable records, so Read is asked for none the file lacks.
    reader.header_.NumRecords = count.usable;
    return reader;
}

ExperimentFileReader ExperimentFileReader::Over(const Experiment& experiment) {
    ExperimentFileReader reader;
    reader.header_ = WorkHeaderOf(experiment);
    reader.channels_ = ChannelsOf(experiment);
    return reader;
}

FileResult ExperimentFileReader::Read(int32_t n, TAnalysisBlock& block,
                                      std::span<int16_t> samples) {
    // A record ReadRecord cannot complete fails as NotRead and carries `n`.
    if (ReadRecord(header_, block, n, samples, channels_))
        return {};
    FileError failed{FileFailure::NotRead,
                     0,
                     header_.FileName,
                     false,
                     "record " + std::to_string(n) + " of " + std::to_string(header_.NumRecords) +
                         " is not complete in the file",
                     n};
    return Unexpected(std::move(failed));
}

size_t ExperimentFileReader::Position(int channel, int32_t group) const {
    return SamplePosition(header_, channels_, channel, group);
}

float ExperimentFileReader::Value(int channel, int16_t count) const {
    const TChannel& ch = channels_[static_cast<size_t>(channel)];
    // Counts above RecordedZeroCount times the channel's scale: RecordedZeroCount + 10 at scale
    // 0.5 gives 5.
    return static_cast<float>(count - RecordedZeroCount) * ch.ADCScale;
}

} // namespace tav
