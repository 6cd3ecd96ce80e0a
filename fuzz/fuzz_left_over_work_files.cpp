// Arbitrary bytes as a work file left behind in a scratch folder (the user's own, mode 0600, a
// work file's name), then the search for left-over work files there. Besides memory errors and
// undefined behaviour it stops on a file found with more records than its length holds or a
// negative count, or one whose header does not read yet found.

#include "experiment/left_over_work_files.h"
#include "files/data_file.h"
#include "fuzz_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void Check(bool condition, const char* what) {
    tav::fuzz::Check(condition, "fuzz_left_over_work_files", what);
}

// A folder of this process's own, removed when it ends.
const fs::path& ScratchFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tav-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(ScratchFolder(), ignored);
        });
        return fs::path(pattern);
    }();
    return folder;
}

bool WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    return ::close(fd) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = ScratchFolder() / "TAVfuzz01";
    if (!WriteFile(file, data, size))
        return 0;
    const std::vector<tav::LeftOverWorkFile> found = tav::FindLeftOverWorkFiles(ScratchFolder());
    Check(found.size() <= 1, "only the file there");
    for (const tav::LeftOverWorkFile& f : found) {
        Check(f.path() == file, "the file there");
        Check(size >= static_cast<size_t>(tav::HeaderBytes), "a whole header");
        Check(f.records() >= 0, "no negative record count");
        // A record is at least one sample block and its analysis block.
        Check(static_cast<int64_t>(f.records()) * 1024 <=
                  static_cast<int64_t>(size) - tav::HeaderBytes,
              "no more records than the file's length holds");
    }
    return 0;
}
