/*
 * Opens a data file and reads its header and channels with the program's own routines, passing
 * their messages on to the caller's sink, then cuts the record count to what the file's length can
 * hold. Refuse is the one failure path while constructing: it closes the file and throws a
 * FileError that names the file once. Read, Position and Value then work from the stored header
 * and channels.
 */
#include "data_file_input.h"

#include "files/experiment_file.h"
#include "files/new_experiment.h"
#include "files/regular_input.h"
#include "tool_error.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace tavsim {

namespace {

// Strips only spaces, not tabs, from both ends; text made only of spaces gives an empty string.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

DataFileInput::DataFileInput(const std::string& path, const tav::WarningSink& sink) : path_(path) {
    const tav::RegularInput opened = tav::OpenRegularInput(path);
    if (opened.file == nullptr)
        throw FileError("cannot read " + path + ": " + opened.problem);
    file_ = opened.file;
    // Keys the file leaves out keep a fresh experiment's values, as loading it would.
    tav::ResetWorkHeader(header_);
    tav::ResetChannels(channels_, header_);
    header_.FileName = path;
    header_.FileHandle = file_;
    // Messages are gathered first, so on a refusal the last one becomes the error's reason and
    // none reach the sink; on success all of them are passed on in order.
    std::vector<std::string> messages;
    const tav::WarningSink collect = [&](const std::string& text) { messages.push_back(text); };
    if (!tav::ReadFileHeader(header_, channels_, collect))
        Refuse(messages.empty() ? "its header is refused" : Trimmed(messages.back()));
    for (const std::string& text : messages)
        tav::Warn(sink, text);

    // Only the records the file holds are read, whatever its header says.
    struct stat st {};
    // When fstat fails the length is taken as 0.
    const int64_t length = ::fstat(::fileno(file_), &st) == 0 ? st.st_size : 0;
    const tav::RecordCount count = tav::CountRecords(header_, length);
    if (!count.refusal.empty())
        Refuse(count.refusal);
    if (!count.shortfall.empty())
        tav::Warn(sink,
                  path + ": " + count.shortfall + "; " + std::to_string(count.usable) + " shown.");
    // From here NumRecords is the usable count, which Read's message reports.
    header_.NumRecords = count.usable;
}

// Called only from the constructor, and a destructor does not run after its constructor throws, so
// the file must be closed here.
void DataFileInput::Refuse(std::string why) {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    // A 100-byte file gets "it is shorter than a data file header (100 of HeaderBytes bytes)" in
    // place of the routine's reason.
    if (!ec && size < static_cast<uintmax_t>(tav::HeaderBytes))
        why = "it is shorter than a data file header (" + std::to_string(size) + " of " +
              std::to_string(tav::HeaderBytes) + " bytes)";
    // The header routine's own refusal already names the file.
    if (why.starts_with(path_))
        throw FileError(why);
    throw FileError("cannot read " + path_ + ": " + why);
}

DataFileInput::~DataFileInput() {
    if (file_ != nullptr)
        std::fclose(file_);
}

void DataFileInput::Read(int32_t n, tav::TAnalysisBlock& block, std::span<int16_t> samples) {
    if (!tav::ReadRecord(header_, block, n, samples, channels_))
        throw FileError("cannot read " + path_ + ": record " + std::to_string(n) + " of " +
                        std::to_string(header_.NumRecords) + " is not complete in the file");
}

size_t DataFileInput::Position(int channel, int32_t group) const {
    return tav::SamplePosition(header_, channels_, channel, group);
}

float DataFileInput::Value(int channel, int16_t count) const {
    const tav::TChannel& ch = channels_[static_cast<size_t>(channel)];
    // The count is widened before ADCZero is subtracted, so the difference cannot overflow: count
    // 1000, zero 200 and scale 0.01 give 8.
    return static_cast<float>(static_cast<int64_t>(count) - ch.ADCZero) * ch.ADCScale;
}

} // namespace tavsim
