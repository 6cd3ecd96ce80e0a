#pragma once

// The one result of every file operation: the value asked for, or a FileError that says what
// failed (its cause), the system's error number, the file, whether the target had already been
// replaced when the failure came, and the reason in words for the user ("it is a folder", "the
// disk is full"). Callers decide on the cause, never on the words.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace tav {

enum class FileFailure : uint8_t {
    // A file as a whole
    Refused,    // not a file this program may read or replace (a folder, a pipe, a link)
    NotOpened,  // it could not be opened or created
    NotRead,    // reading it failed or it ended early
    NotWritten, // writing it failed
    NotFlushed, // it, or its folder, could not be flushed to disk
    NotRenamed, // the finished file could not take the target's place
    // The experiment's files
    WorkFileNotCreated, // no work file could be made: the experiment cannot go on
    HeaderNotWritten,   // the work file's header block
    RecordNotWritten,   // a record, or a record's analysis block, of the work file
    NoRecordSelected,   // there is no selected record to write to
    NotSaved,           // the experiment file was not written; an earlier file is unchanged
    NotLoaded,          // the file was refused; the experiment is as it was
    LogNotWritten,      // the experiment file was saved, but not the log beside it
    NotConfirmed,       // the experiment file was saved, but its folder was not flushed to disk
};

struct FileError {
    FileFailure cause = FileFailure::NotWritten;
    int error = 0;              // the system's error number (errno) when it is known, else 0
    std::filesystem::path path; // the file concerned
    bool replaced = false;      // the target had already been replaced (only its flush failed)
    std::string reason;         // why, in words for the user; may be empty
    int32_t record = 0;         // the record concerned in a data file, when there is one
};

template <typename T> using FileResultOf = std::expected<T, FileError>;
using FileResult = FileResultOf<void>;

// A failure, for `return Failed(...)` in a function returning any FileResultOf.
[[nodiscard]] inline std::unexpected<FileError>
Failed(FileFailure cause, std::filesystem::path path = {}, int error = 0, std::string reason = {}) {
    return std::unexpected(FileError{cause, error, std::move(path), false, std::move(reason)});
}

// Whether `result` failed with `cause`.
template <typename T>
[[nodiscard]] bool FailedWith(const FileResultOf<T>& result, FileFailure cause) {
    return !result.has_value() && result.error().cause == cause;
}

} // namespace tav
