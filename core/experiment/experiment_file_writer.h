#pragma once

// An experiment file written front to back, as a run of sweeps makes its records: each record
// appended as saving copies it, the header block last. It lives under a hidden name until
// Publish renames it to its own; if it is never published the hidden file is removed, also when
// the process is interrupted (SIGINT, SIGTERM, SIGHUP, SIGPIPE), so no partial file is ever left
// under the name asked for. Failures name the file as `path` and say why in `reason`; one that
// names no file (an empty `path`) carries its whole message in `reason`.

#include "base/file_error.h"
#include "experiment.h"
#include "files/data_file.h"
#include "files/records_fingerprint.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tav {

class ExperimentFileWriter {
public:
    // A file that is to become `target` (or the file a link there points at), made beside it.
    // Refused when `target` is a folder, not a regular file or may not be written to.
    [[nodiscard]] static FileResultOf<ExperimentFileWriter>
    Beside(const std::filesystem::path& target);
    // A scratch file in the system's temporary folder, removed when this object goes, holding
    // the records for `purpose` ("the CSV"), which its failures name with the folder.
    [[nodiscard]] static FileResultOf<ExperimentFileWriter> Scratch(const std::string& purpose);

    ExperimentFileWriter(ExperimentFileWriter&& other) noexcept;
    ExperimentFileWriter& operator=(ExperimentFileWriter&&) = delete;
    ~ExperimentFileWriter();

    // Appends the record the experiment has just read (its analysis block and sample buffer) as
    // saving copies it. A record the record routine refuses fails with no path, the reason
    // "record N could not be made".
    [[nodiscard]] FileResult AppendRecord(const Experiment& experiment);

    // Writes the header block from the experiment's header (its record count must be the
    // records appended) and channels, and flushes the file.
    [[nodiscard]] FileResult Finish(const Experiment& experiment, const WarningSink& sink);

    // Flushes the finished file to disk, gives it its own name and flushes its folder; a failure
    // of that last flush is marked `replaced`.
    [[nodiscard]] FileResult Publish();

    // Copies the finished file's bytes to `stream` (standard output, named so in a failure).
    [[nodiscard]] FileResult CopyTo(std::FILE* stream);

    // Where the file is now (its hidden name until published), and the name failures give.
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
    // The RecordsFingerprint of the records appended, as `records` records.
    [[nodiscard]] uint64_t Fingerprint(int32_t records) const {
        return fingerprint_.Value(records);
    }
    [[nodiscard]] const std::string& ShownName() const { return shownName_; }

private:
    ExperimentFileWriter(std::FILE* file, std::filesystem::path path, std::filesystem::path target);
    [[nodiscard]] FileResult WriteBlankHeader();
    [[nodiscard]] Unexpected<FileError> Failure(FileFailure cause, int error,
                                                std::string reason) const;

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::filesystem::path target_; // empty for a scratch file
    std::string shownName_;
    bool published_ = false;
    std::vector<char> buffer_;
    std::vector<uint8_t> record_;    // one record's bytes, as the file holds it
    RecordsFingerprint fingerprint_; // of the records appended
    std::vector<int16_t> samples_;
};

} // namespace tav
