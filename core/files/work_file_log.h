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

// The log of a work file as the experiment grows: written whole when it begins (or when the
// experiment's log is replaced), then each new line appended, so that an entry costs the same
// however long the experiment is. A whole log takes the place of an earlier one in one rename,
// so a crash at any moment leaves every line written before it (the lines reach the system at
// once; like the work file's records, they are flushed to disk only when the log is finished).
class GrowingWorkFileLog {
public:
    GrowingWorkFileLog() = default;
    GrowingWorkFileLog(const GrowingWorkFileLog&) = delete;
    GrowingWorkFileLog& operator=(const GrowingWorkFileLog&) = delete;
    ~GrowingWorkFileLog() { Close(); }

    // Writes `text` as the whole log of `workFile` with mode 0600, in place of any earlier one of
    // the user's own, and keeps it open for Append. False when it could not be written (nothing
    // is left behind then, and the log is closed).
    bool Restart(const std::filesystem::path& workFile, std::string_view text);
    // Adds `lines` at the end of the log open for `workFile`. False, the log closed, when no log
    // is open for that work file or the lines could not be written: Restart it then.
    bool Append(const std::filesystem::path& workFile, std::string_view lines);
    // Flushes the open log to disk: for a work file kept for the next start.
    bool Flush();
    void Close();

private:
    int fd_ = -1;
    std::filesystem::path workFile_; // whose log is open
};

// The text of the log of `workFile`; nothing when there is none, it is not the user's own
// regular file, or it cannot be read.
[[nodiscard]] std::optional<std::string> ReadWorkFileLog(const std::filesystem::path& workFile);

// Removes the log of `workFile` when it is the user's own regular file.
void RemoveWorkFileLog(const std::filesystem::path& workFile);

} // namespace tav
