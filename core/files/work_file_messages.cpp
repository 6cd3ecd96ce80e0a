/*
 * Turns the errno value of a failed work-file write into the sentence the student sees. Each
 * message first checks whether the cause is a full disk, a quota or a file size limit, which all
 * read as lack of space.
 */
#include "work_file_messages.h"

#include <cerrno>
#include <cstring>

namespace tav {

namespace {

// These three errno values all mean that no more bytes can be written.
bool DiskFull(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

} // namespace

std::string SweepNotRecordedMessage(int error) {
    if (DiskFull(error))
        return "The disk is full: the sweep was not recorded.";
    return "The sweep was not recorded: the work file could not be written (" +
           std::string(std::strerror(error)) + ").";
}

std::string WorkHeaderNotWrittenMessage(int error) {
    if (DiskFull(error))
        return "The disk is full: sweeps cannot be recorded until some space is freed.";
    return " File Header Write - Failed ";
}

std::string LabelNotStoredMessage(int32_t record, int error) {
    std::string text = "The label of record " + std::to_string(record) +
                       " was not stored: the work file could not be written";
    // An error of 0 adds nothing: record 7 with error 0 reads "The label of record 7 was not
    // stored: the work file could not be written."
    if (DiskFull(error))
        text += " (the disk is full)";
    else if (error != 0)
        text += " (" + std::string(std::strerror(error)) + ")";
    return text + ".";
}

} // namespace tav
