/*
 * Builds a class pack in a hidden folder beside the target and moves it into place only when
 * finished. Make resolves and checks the target, then creates the hidden folder, holding it open
 * and locked. Write creates each file through that descriptor, and Publish flushes, sets the mode
 * and renames. Until Publish succeeds, the destructor removes the hidden folder. Stop signals are
 * only noted while the pack exists; Write and Publish check for one and, if it came, remove the
 * folder and re-raise it, so an interrupted run leaves nothing behind.
 */
#include "pack_folder.h"

#include "files/replacement_file.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace fs = std::filesystem;

namespace {

constexpr std::array<int, 3> StopSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, StopSignals.size()> PreviousActions{};
// Set by the handler and read by StopWhenSignalled; sig_atomic_t keeps the write from a handler
// well defined.
volatile std::sig_atomic_t Received = 0;

extern "C" void NoteSignal(int signal) {
    Received = signal;
}

// The stop signals only noted from now on, so that the folder is removed before the process
// ends by one; a signal the caller chose to ignore stays ignored.
void NoteStopSignals() {
    Received = 0;
    for (size_t i = 0; i < StopSignals.size(); ++i) {
        struct sigaction note {};
        note.sa_handler = NoteSignal;
        sigemptyset(&note.sa_mask);
        ::sigaction(StopSignals[i], &note, &PreviousActions[i]);
        if (PreviousActions[i].sa_handler == SIG_IGN)
            ::sigaction(StopSignals[i], &PreviousActions[i], nullptr);
    }
}

void RestoreStopSignals() {
    for (size_t i = 0; i < StopSignals.size(); ++i)
        ::sigaction(StopSignals[i], &PreviousActions[i], nullptr);
}

std::string ErrnoText(int error) {
    return error == ENOSPC || error == EDQUOT ? "the disk is full" : std::strerror(error);
}

Unexpected<FileError> Refused(const fs::path& path, std::string message) {
    return Failed(FileFailure::Refused, path, 0, std::move(message));
}

Unexpected<FileError> NotWritten(const fs::path& path, int error, std::string message) {
    return Failed(FileFailure::NotWritten, path, error, std::move(message));
}

// `asked` without a trailing separator, its link followed when it is this user's.
FileResultOf<fs::path> ResolvedTarget(const fs::path& asked) {
    // Example: "packs/class1/" normalises to "packs/class1/", whose empty filename makes the
    // target "packs/class1".
    fs::path target = asked.lexically_normal();
    if (target.filename().empty())
        target = target.parent_path();
    struct stat st {};
    // A missing path or anything other than a link is returned as is; only a link is checked and
    // followed.
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return target;
    if (st.st_uid != ::geteuid())
        return Refused(asked, "cannot make the class pack in " + asked.string() +
                                  ": it is a symbolic link that another user made; such links "
                                  "are not followed");
    std::error_code ec;
    // canonical fails for a link whose end does not exist, which is refused.
    fs::path to = fs::canonical(target, ec);
    if (ec)
        return Refused(asked, "cannot make the class pack in " + asked.string() +
                                  ": it is a link that leads to no folder (" + ec.message() + ")");
    return to;
}

mode_t FreshFolderMode() {
    // The mask can only be read by setting it, so it is put back at once. Example: a mask of 022
    // gives 0755.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0777 & ~mask;
}

// Hidden folders that runs for `target` left behind when they were killed: this user's, and
// not locked by a run still going.
void RemoveLeftOverPacks(const fs::path& folder, const std::string& prefix) {
    constexpr size_t UniquePart = 6; // mkdtemp's XXXXXX
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Only names of exactly prefix plus mkdtemp's six characters are considered.
        if (!name.starts_with(prefix) || name.size() != prefix.size() + UniquePart)
            continue;
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const int fd =
            ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The lock is taken only when no live run holds one on the folder. It is released when the
        // descriptor closes.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            fs::remove_all(entry.path(), ec);
        ::close(fd);
    }
}

} // namespace

FileResultOf<PackFolder> PackFolder::Make(const fs::path& asked) {
    FileResultOf<fs::path> target = ResolvedTarget(asked);
    if (!target)
        return Unexpected(target.error());
    PackFolder pack(std::move(*target));
    const std::string shown = asked.string();
    struct stat st {};
    // stat follows links, but the target was already resolved above. An existing folder keeps its
    // own permission bits; a new one gets the umask's.
    if (::stat(pack.target_.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return Refused(asked,
                           "cannot make the class pack in " + shown + ": it is not a folder");
        if (st.st_uid != ::geteuid())
            return Refused(asked, "cannot make the class pack in " + shown +
                                      ": it belongs to another user");
        std::error_code ec;
        // An error while looking into the folder is treated as not empty, so nothing is written.
        if (!fs::is_empty(pack.target_, ec) || ec)
            return Refused(asked, shown +
                                      " already holds files (from an earlier pack?): nothing was "
                                      "written. Choose a new folder, or move the old pack away "
                                      "first");
        pack.mode_ = st.st_mode & 07777;
    } else {
        pack.mode_ = FreshFolderMode();
    }
    if (FileResult made = pack.MakeHidden(shown); !made)
        return Unexpected(made.error());
    return pack;
}

FileResult PackFolder::MakeHidden(const std::string& shown) {
    fs::path parent = target_.parent_path();
    // A bare name has no parent; the hidden folder is then made in the current folder.
    if (parent.empty())
        parent = ".";
    std::error_code ec;
    if (fs::create_directories(parent, ec), ec)
        return NotWritten(parent, ec.value(),
                          "cannot make the folder " + parent.string() + ": " + ec.message());
    const std::string prefix = HiddenFilePrefix(target_);
    // Left-overs are cleared before the new folder exists, so the new one is never among them.
    RemoveLeftOverPacks(parent, prefix);
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // Signals are noted before mkdtemp, so a signal arriving once the folder exists still leads to
    // its removal. signalsNoted_ is set even if mkdtemp fails, so the destructor restores them.
    NoteStopSignals();
    signalsNoted_ = true;
    if (::mkdtemp(pattern.data()) == nullptr) {
        const int error = errno;
        return NotWritten(parent, error,
                          "cannot make the class pack in " + shown + ": no folder can be made in " +
                              parent.string() + " (" + ErrnoText(error) + ")");
    }
    hidden_ = pattern;
    // Files are later opened relative to this descriptor, so they land in this folder even if its
    // path is changed meanwhile.
    folder_ = ::open(hidden_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder_ < 0) {
        const int error = errno;
        return NotWritten(hidden_, error,
                          "cannot make the class pack in " + shown + ": " + ErrnoText(error));
    }
    // Held while the folder is in use, so that another run takes it for no left-over one.
    (void)::flock(folder_, LOCK_EX | LOCK_NB);
    return {};
}

PackFolder::PackFolder(PackFolder&& other) noexcept
    : target_(std::move(other.target_)), hidden_(std::move(other.hidden_)), folder_(other.folder_),
      mode_(other.mode_), published_(other.published_), signalsNoted_(other.signalsNoted_) {
    // The moved-from object is marked published and without signals, so its destructor neither
    // removes the folder nor restores the signals a second time.
    other.hidden_.clear();
    other.folder_ = -1;
    other.published_ = true;
    other.signalsNoted_ = false;
}

PackFolder::~PackFolder() {
    if (!published_)
        RemoveHidden();
    if (folder_ >= 0)
        ::close(folder_);
    if (signalsNoted_)
        RestoreStopSignals();
}

void PackFolder::RemoveHidden() {
    std::error_code ignored;
    if (!hidden_.empty())
        fs::remove_all(hidden_, ignored);
}

void PackFolder::StopWhenSignalled() {
    const int signal = Received;
    if (signal == 0)
        return;
    if (!published_)
        RemoveHidden();
    RestoreStopSignals();
    // With the default action back, raising the signal ends the process as the signal would have.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

FileResult PackFolder::Write(const std::string& name, std::string_view text, mode_t mode) {
    auto fail = [&](int error) {
        return NotWritten(target_ / name, error,
                          "cannot write " + (target_ / name).string() + ": " + ErrnoText(error) +
                              "; nothing of the pack was kept");
    };
    const int fd =
        ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return fail(errno);
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would loop forever, so it is treated as EIO.
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            return fail(error);
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    if (::close(fd) != 0)
        return fail(errno);
    StopWhenSignalled();
    return {};
}

FileResult PackFolder::Publish() {
    auto fail = [&](const std::string& why, int error) {
        return NotWritten(target_, error,
                          "cannot make the class pack in " + target_.string() + ": " + why + " (" +
                              ErrnoText(error) + "); nothing of the pack was kept");
    };
    StopWhenSignalled();
    // One flush of the file system holds every file of the pack: far quicker than one per file.
    if (::syncfs(folder_) != 0)
        return fail("its files could not be flushed to disk", errno);
    // Some file systems do not support fsync on a folder and report EINVAL; that is not taken as a
    // failure.
    if (::fsync(folder_) != 0 && errno != EINVAL)
        return fail("its folder could not be flushed to disk", errno);
    if (::fchmod(folder_, mode_) != 0)
        return fail("its folder's permissions could not be set", errno);
    StopWhenSignalled();
    // rename replaces only an empty folder. If files appeared in the target since Make, it fails
    // with ENOTEMPTY or EEXIST and the hidden folder is removed by the destructor.
    if (::rename(hidden_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        if (error == ENOTEMPTY || error == EEXIST)
            return fail("something else made files there meanwhile", error);
        return fail("the finished pack could not take its place", error);
    }
    // Set before the final flush, so that the destructor does not try to remove a pack now in
    // place.
    published_ = true;
    // The pack is in place; a folder that cannot be flushed is no cause to stop.
    (void)SyncFolder(target_);
    StopWhenSignalled();
    return {};
}

} // namespace tav
