#include "work_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tav {

bool CreateWorkFile(TFileHeader& header, const std::filesystem::path& directory) {
    std::string pattern = (directory / "TAVXXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data()); // creates the file exclusively, mode 0600
    if (fd < 0)
        return false;
    std::FILE* file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        ::close(fd);
        std::remove(name.data());
        return false;
    }
    header.FileName = name.data();
    header.FileHandle = file;
    return true;
}

void CloseWorkFile(TFileHeader& header, bool remove) {
    if (header.FileHandle == nullptr)
        return;
    std::fclose(header.FileHandle);
    header.FileHandle = nullptr;
    if (remove) {
        std::error_code ignored;
        std::filesystem::remove(header.FileName, ignored);
    }
}

} // namespace tav
