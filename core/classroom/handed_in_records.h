#pragma once

// The records each student of a class handed in, checked: DIR/NAME.tav with its log beside it
// (NAME as the class pack named the student's scenario file), replayed from the student's
// scenario as the pack wrote it (the pack folder beside the marking key), and, when they are the
// records that preparation makes, analysed as the program's analysis window analyses them.

#include "base/file_error.h"
#include "classroom/marking.h"

#include <filesystem>

namespace tav {

// The checker of the students of the key at `keyPath`, whose handed-in work lies in `workDir`.
// A failure, whose reason is the whole message, when the key or a student's scenario in its
// pack folder cannot be read or is not the one the key gives that student.
[[nodiscard]] FileResultOf<RecordsChecker>
HandedInRecordsChecker(const std::filesystem::path& keyPath, const std::filesystem::path& workDir);

} // namespace tav
