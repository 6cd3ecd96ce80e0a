#pragma once

// The log of a work file kept for the next start: when the program is asked to end (a logout, a
// shutdown) with records not saved, the work file stays and its log is written beside it as
// NAME.log, private to the user, so that recovering the records recovers what shaped them too.
//
// The work file's folder is usually the shared temporary folder: only a regular file of the
// user's own (never a link) is read, replaced or removed there.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

// NAME.log beside the work file NAME.
[[nodiscard]] std::filesystem::path WorkFileLogPath(const std::filesystem::path& workFile);

// Writes `text` as the log of `workFile` with mode 0600. False when it could not be written
// (nothing is left behind then).
bool WriteWorkFileLog(const std::filesystem::path& workFile, std::string_view text);

// The text of the log of `workFile`; nothing when there is none, it is not the user's own
// regular file, or it cannot be read.
[[nodiscard]] std::optional<std::string> ReadWorkFileLog(const std::filesystem::path& workFile);

// Removes the log of `workFile` when it is the user's own regular file.
void RemoveWorkFileLog(const std::filesystem::path& workFile);

} // namespace tav
