#pragma once

// What the student is told when a sweep could not be stored in the work file.

#include <string>

namespace tav {

// One sentence naming the cause of the failed write (an errno value): a full disk, a quota or a
// file size limit read as "The disk is full: the sweep was not recorded."; any other cause is
// named by the system's own words.
[[nodiscard]] std::string SweepNotRecordedMessage(int error);

} // namespace tav
