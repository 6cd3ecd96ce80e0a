#pragma once

// What the student is told when the work file cannot be written, in words about the cause.

#include <cstdint>
#include <string>

namespace tav {

// A sweep could not be stored (error is an errno value): a full disk, a quota or a file size
// limit read as "The disk is full: the sweep was not recorded."; any other cause is named by
// the system's own words.
[[nodiscard]] std::string SweepNotRecordedMessage(int error);

// The work file's header block could not be written: the disk-full sentence for a full disk,
// quota or file size limit, otherwise " File Header Write - Failed ".
[[nodiscard]] std::string WorkHeaderNotWrittenMessage(int error);

// A record's label (its ident) could not be written to the work file (error is an errno value,
// 0 when unknown): the label shown is not the one stored.
[[nodiscard]] std::string LabelNotStoredMessage(int32_t record, int error);

} // namespace tav
