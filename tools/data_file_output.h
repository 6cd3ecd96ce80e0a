#pragma once

// A data file written front to back: records appended as they are made, the header block last.
// It lives under a temporary name until Publish renames it to its own; if it is never published
// the temporary file is removed, also when the process is interrupted (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE), so no partial file is ever left under the name asked for.

#include "files/data_file.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tavsim {

class DataFileOutput {
public:
    // A file that is to become `target` (or the file a link there points at), made beside it.
    // Throws FileError, also when `target` is a folder or a file that may not be written to.
    [[nodiscard]] static DataFileOutput Beside(const std::filesystem::path& target);
    // A scratch file in the system's temporary folder, removed when this object goes, holding
    // the records for `purpose` ("the CSV"), which its messages name with the folder.
    [[nodiscard]] static DataFileOutput Scratch(const std::string& purpose);

    DataFileOutput(DataFileOutput&& other) noexcept;
    DataFileOutput& operator=(DataFileOutput&&) = delete;
    ~DataFileOutput();

    // Appends the next record's bytes. Throws FileError.
    void Append(std::span<const uint8_t> record);

    // Writes the header block from `header` (its record count must be the records appended)
    // and `channels`, and flushes the file. Throws FileError.
    void Finish(const tav::TFileHeader& header, const tav::TChannels& channels,
                const tav::WarningSink& sink);

    // Flushes the finished file to disk, gives it its own name and flushes its folder. Throws
    // FileError.
    void Publish();

    // Copies the finished file's bytes to `stream` (standard output). Throws FileError.
    void CopyTo(std::FILE* stream);

    // Where the file is now (its temporary name until published).
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

    // Gives up on the file: throws FileError naming it with `why`.
    [[noreturn]] void Fail(const std::string& why) const;

private:
    DataFileOutput(std::FILE* file, std::filesystem::path path, std::filesystem::path target);

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::filesystem::path target_; // empty for a scratch file
    std::string shownName_;
    bool published_ = false;
    std::vector<char> buffer_;
};

} // namespace tavsim
