#pragma once

// A file written under a hidden name beside the one it is to replace, and renamed over it only
// once complete, so a failed write never destroys an earlier file.

#include "base/file_error.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace tav {

struct ReplacementPlan {
    std::filesystem::path target; // the file to replace; a link's destination, not the link
    std::string pattern;          // mkstemp pattern of the hidden file beside the target
};

// The start of the name of the hidden file that replaces `target` (a resolved target, as
// PlanReplacement gives it): "." and the target's name and ".", where mkstemp's six characters
// follow. A name too long for the whole to stay within the folder's limit is shortened as
// FittedName does. Whatever cleans up after an interrupted replacement looks for this start.
[[nodiscard]] std::string HiddenFilePrefix(const std::filesystem::path& target);

// What is replaced: a file the user named (an experiment file, an export, a printed page), or a
// file the program writes beside another one (a log beside its experiment file, a pack's
// scenarios and key), whose name the user never chose.
enum class ReplacementOf : uint8_t { ChosenFile, FileBeside };

// Where to write a file that will replace `asked`. Links on the way are followed, except a link
// that another user left in a folder that others may write to (a sticky one such as /tmp, a
// group's shared folder; a link that is neither the process's nor the folder owner's), a link in
// the file's own place that another user made (in any folder: a shared group folder as much as
// /tmp), and links into /proc. Of a file beside another, a link in its own place is never
// followed. Those are Refused, with the reason, and so
// are a folder, anything else that is not a regular file (a pipe, a device), an existing file
// that may not be written to, and one that belongs to another user (replacing it would take it
// from them).
[[nodiscard]] FileResultOf<ReplacementPlan>
PlanReplacement(const std::filesystem::path& asked, ReplacementOf what = ReplacementOf::ChosenFile);

// Permission bits for the new file: the read, write and execute bits of the file it replaces
// (never set-user-ID, set-group-ID or sticky), or what creating a fresh file would give under
// the process's umask.
[[nodiscard]] mode_t NewFileMode(const std::filesystem::path& target);

// Creates the hidden file of `plan` (the pattern's XXXXXX made unique, in place) with the
// permission bits NewFileMode gives, locked (flock) until it is closed. Returns it open for
// reading and writing, or NotOpened with errno and nothing left behind.
[[nodiscard]] FileResultOf<int> CreateHiddenFile(ReplacementPlan& plan);

// Flushes the complete file open as `fd` to disk (NotFlushed when it cannot).
[[nodiscard]] FileResult SyncFile(int fd);

// Renames the finished hidden file `temp` over `target`. NotRenamed when it fails, and `temp`
// is still there for the caller to remove.
[[nodiscard]] FileResult RenameOver(const std::filesystem::path& temp,
                                    const std::filesystem::path& target);

// Flushes the folder of `target` to disk, so a new name in it survives a power cut. NotFlushed,
// with `replaced` set, when it fails: the target has its new contents all the same.
[[nodiscard]] FileResult SyncFolder(const std::filesystem::path& target);

} // namespace tav
