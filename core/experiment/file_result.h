#pragma once

// What a read or write of the experiment's files came to. The student has already been told
// through the warning sink; callers decide on the cause, never on the text.

#include <cstdint>
#include <string>

namespace tav {

enum class FileFailure : uint8_t {
    None,
    WorkFileNotCreated, // no work file could be made: the experiment cannot go on
    HeaderNotWritten,   // the work file's header block
    RecordNotWritten,   // a record, or a record's analysis block, of the work file
    NoRecordSelected,   // there is no selected record to write to
    NotSaved,           // the experiment file was not written; an earlier file is unchanged
    NotLoaded,          // the file was refused; the experiment is as it was
    LogNotWritten,      // the experiment file was saved, but not the log beside it
    NotConfirmed,       // the experiment file was saved, but its folder was not flushed to disk
};

struct [[nodiscard]] FileResult {
    FileFailure failure = FileFailure::None;
    std::string fileName; // the file concerned, empty on success
    int error = 0;        // the system's error number (errno) when it is known, else 0

    [[nodiscard]] bool ok() const { return failure == FileFailure::None; }
};

} // namespace tav
