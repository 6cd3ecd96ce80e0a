#include "work_file_messages.h"

#include <cerrno>
#include <cstring>

namespace tav {

namespace {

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

} // namespace tav
