#pragma once

// Saving the work file's records to an experiment file (.tav) and loading an experiment file's
// records into a fresh work file. No dialogs: the window asks the questions and picks the file,
// these routines copy, record by record through ReadRecord and WriteRecord and the caller's
// sample buffer (on in-memory images of runs of records, so that a long experiment costs a few
// large transfers), and report what goes wrong through the warning sink.

#include "base/file_error.h"
#include "data_file.h"
#include "file_ptr.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tav {

// How far a copy of records is: told after each run of records with the records copied so far
// and all there are to copy. It may be called on the thread that copies, whichever that is;
// returning false stops the copy there.
using CopyProgress = std::function<bool(int32_t done, int32_t total)>;

// Copies records 1..NumRecords of the work file into a new data file at `path`, then writes its
// header block from `workHeader` (record count, "ID=" line and the channel keys of `channels`).
// The records pass through `block` and `samples`, and reading them refreshes the channels'
// ADCScale and moves workHeader.CurrentRecord; nothing else of the work experiment changes
// (Unsaved is the caller's to clear).
//
// The file is written under a temporary name in the target's folder and renamed over `path` only
// once every read, write and the final flush have succeeded. On any failure the temporary file
// is removed, a file that already stood at `path` is left as it was, the sink is told once (a
// line naming the file and the reason), and NotSaved is returned. An existing file that may not
// be written to, a target that is not a regular file (a folder, a pipe, a device) and a link
// that another user left in a shared sticky folder are refused the same way. The new file keeps
// the replaced file's permission bits (without set-user-ID, set-group-ID and sticky), and it and
// its folder are flushed to disk; when only the folder's flush fails the file is in place:
// the sink is told that it was saved but is not confirmed on disk, and NotConfirmed is
// returned, marked `replaced`. Hidden files that an earlier save of the same target left behind
// when it was killed are removed first (left_over_hidden_files.h). `fingerprint`, when given,
// receives the RecordsFingerprint of the records written.
//
// Nothing but the arguments is touched, so a save may run on a thread of its own with a header
// whose handle is its own open of the work file, copies of the channels, a block and a buffer of
// its own, and a sink that collects the messages. A copy that `progress` stops is removed with
// nothing told: NotSaved, its reason "the save was cancelled".
[[nodiscard]] FileResult SaveExperiment(TFileHeader& workHeader, TChannels& channels,
                                        TAnalysisBlock& block, std::span<int16_t> samples,
                                        const std::filesystem::path& path, const WarningSink& sink,
                                        const CopyProgress& progress = {},
                                        uint64_t* fingerprint = nullptr);

// How many records of a file can be read: the header's count, cut to the whole records the
// file's `length` holds after the header. A negative count is refused (`refusal` says so,
// `usable` is 0); a count that was cut is told in `shortfall`. Neither text names the file.
struct RecordCount {
    int32_t usable = 0;
    std::string refusal;   // "its header gives -2 records (NR=)."
    std::string shortfall; // "its header gives 9 records (NR=) but the file holds 2"
};
[[nodiscard]] RecordCount CountRecords(const TFileHeader& header, int64_t length);

// A data file opened for reading, with its header read and its records counted: the one way
// a data file is opened for loading, showing or analysing it.
struct OpenedDataFile {
    FilePtr file;
    TFileHeader header; // as read; FileName the path as given, FileHandle the file
    TChannels channels{};
    int64_t length = -1;                     // bytes; -1 when the system could not tell
    bool headerRead = false;                 // ReadFileHeader admitted the header
    std::vector<std::string> headerMessages; // what reading the header said, not yet told
    RecordCount count;                       // from the header's count and the length
};

// How many whole records a file of this layout holds after its header, whatever its header's
// count says: a work file whose copy was killed between a record's write and the header's holds
// one more record than its header counts.
[[nodiscard]] int32_t WholeRecords(const TFileHeader& header, int64_t length);

// Which records a load copies: those the header counts (an experiment file), or every whole
// record the file holds (a work file left behind, whose header may lag behind its records).
enum class RecordsToLoad : uint8_t { HeaderCount, WholeRecords };

// Opens `path` for reading (never waiting on a pipe or device: OpenRegularInput's failures) and
// reads its header over `header` and `channels`, the values keys the file leaves out keep. A
// header that is refused is no failure here: `headerRead` is false and the messages say why.
[[nodiscard]] FileResultOf<OpenedDataFile> OpenDataFile(const std::filesystem::path& path,
                                                        TFileHeader header, TChannels channels);

// Loads the experiment file at `path` into the work file. Returns the records copied into it,
// or NotLoaded when the file was refused and the current experiment not touched.
//
// The file is opened for reading only and its header is read and checked first. It is refused,
// with a message naming the file and the reason, before anything of the current experiment is
// touched when it does not exist (" File does not exist "), cannot be opened, is not a regular
// file (a folder, a pipe or a device: nothing waits for a writer), holds no readable
// header, gives a layout ReadFileHeader does not admit, or keeps its records in another layout
// than a fresh work file (one channel of 1024 samples).
//
// Only then `startFresh` runs: it must turn `workHeader`, `channels` and the rest of the program
// into a fresh experiment with a new, empty work file, and return false if it could not (the
// load then stops). The file's channel calibration (units, name, calibration factor, gain, zero
// level, YR, channel offset) replaces the fresh one, and records 1.. are copied with their
// analysis blocks and samples as read, keeping their numbers; the rest of the file's header is
// dropped. A header whose record count is larger than the records the file holds loads those
// that are there and says how many; a record that cannot be read or written ends the copy there.
// With RecordsToLoad::WholeRecords a non-negative count is replaced by WholeRecords.
[[nodiscard]] FileResultOf<int32_t>
LoadExperiment(const std::filesystem::path& path, TFileHeader& workHeader, TChannels& channels,
               TAnalysisBlock& block, std::span<int16_t> samples, const WarningSink& sink,
               const std::function<bool()>& startFresh,
               RecordsToLoad which = RecordsToLoad::HeaderCount, uint64_t* fingerprint = nullptr);

// LoadExperiment in two steps, for a caller that copies the records on another thread.
// PrepareLoad does everything before the copy (the checks, the messages, startFresh, the
// channel calibration and the comment line) and returns the opened file with the records to copy.
struct LoadSource {
    OpenedDataFile file;
    int32_t count = 0; // records to copy
};
[[nodiscard]] FileResultOf<LoadSource>
PrepareLoad(const std::filesystem::path& path, TFileHeader& workHeader, TChannels& channels,
            const WarningSink& sink, const std::function<bool()>& startFresh,
            RecordsToLoad which = RecordsToLoad::HeaderCount);
// Copies the prepared records into the work file of `workHeader` (whose handle may be another
// open of the work file) and returns how many are in it; a record that cannot be read or written
// ends the copy there, told through `sink`. The caller sets workHeader.NumRecords. `fingerprint`,
// when given, receives the RecordsFingerprint of the records read from the file.
[[nodiscard]] int32_t CopyLoadedRecords(LoadSource& source, TFileHeader& workHeader,
                                        TChannels& channels, TAnalysisBlock& block,
                                        std::span<int16_t> samples, const WarningSink& sink,
                                        const CopyProgress& progress = {},
                                        uint64_t* fingerprint = nullptr);

} // namespace tav
