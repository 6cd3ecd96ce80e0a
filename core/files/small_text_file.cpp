/*
 * Reads a whole small file, opened through OpenRegularInput, in 16 KiB chunks, and stops as soon
 * as the text passes `largest`, so a huge file is never held whole.
 */
#include "small_text_file.h"

#include "file_ptr.h"
#include "regular_input.h"

namespace tav {

SmallTextFile ReadSmallTextFile(const std::filesystem::path& path, size_t largest) {
    FileResultOf<FilePtr> opened = OpenRegularInput(path);
    if (!opened.has_value())
        return {{}, opened.error().reason};
    const FilePtr file = std::move(*opened);
    std::string text;
    char chunk[16384];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        text.append(chunk, n);
        if (text.size() > largest)
            return {{}, "it is too large (more than " + std::to_string(largest >> 10) + " KiB)"};
    }
    if (std::ferror(file.get()))
        return {{}, "it could not be read"};
    return {std::move(text), {}};
}

} // namespace tav
