#pragma once

// A folder of files written all or nothing: filled under a hidden name beside its target, every
// file flushed to disk, and only then renamed into place. A failure, or SIGINT, SIGTERM or SIGHUP
// while it is filled, leaves nothing of it behind; a hidden folder that a killed run left
// (kill -9, a power cut) is removed by the next run for the same target.

#include "base/file_error.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tav {

class PackFolder {
public:
    // Makes the hidden folder beside `target`. The target must not exist, or be an empty folder
    // of this process's user (which the pack replaces); a link to one is followed only when it
    // is this user's. Otherwise a failure, with nothing made, whose reason is the whole message.
    [[nodiscard]] static FileResultOf<PackFolder> Make(const std::filesystem::path& target);
    // Removes the hidden folder and everything in it unless published.
    ~PackFolder();
    PackFolder(PackFolder&& other) noexcept;
    PackFolder(const PackFolder&) = delete;
    PackFolder& operator=(const PackFolder&) = delete;
    PackFolder& operator=(PackFolder&&) = delete;

    // Writes `text` as the new file `name` in the hidden folder with permission bits `mode`
    // (under the umask). A signal received meanwhile removes the hidden folder and ends the
    // process by that signal. A failure's reason is the whole message.
    [[nodiscard]] FileResult Write(const std::string& name, std::string_view text, mode_t mode);
    // Flushes every file and the folder to disk and renames the folder into place. A failure,
    // with nothing left behind, has the whole message as its reason.
    [[nodiscard]] FileResult Publish();
    // The folder the pack ends up as.
    [[nodiscard]] const std::filesystem::path& Target() const { return target_; }

private:
    explicit PackFolder(std::filesystem::path target) : target_(std::move(target)) {}
    [[nodiscard]] FileResult MakeHidden(const std::string& shown);
    void RemoveHidden();
    // Ends the process by a signal received since the folder was made, removing it first.
    void StopWhenSignalled();

    std::filesystem::path target_;
    std::filesystem::path hidden_;
    int folder_ = -1; // the hidden folder, open and locked (flock) while it is in use
    mode_t mode_ = 0; // the folder's permission bits once in place
    bool published_ = false;
    bool signalsNoted_ = false; // the stop signals are only noted while this folder is in use
};

} // namespace tav
