/*
 * Turns the errno of a failed work-file write into one sentence, and words disk-full, quota and
 * file-size errors alike.
 */
#include "sweep_not_recorded.h"

#include <cerrno>
#include <cstring>

namespace tav {

std::string SweepNotRecordedMessage(int error) {
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        return "The disk is full: the sweep was not recorded.";
    return "The sweep was not recorded: the work file could not be written (" +
           std::string(std::strerror(error)) + ").";
}

} // namespace tav
