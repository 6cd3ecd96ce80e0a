/*
 * Works out the longest name a folder allows and fits a stem and ending into it. A stem that is
 * too long is shortened to a prefix of whole characters, followed by a hash mark of the full stem.
 */
#include "file_name_limit.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace tav {

namespace {

constexpr size_t HashMarkSize = 9; // "~" and eight hexadecimal digits

// FNV-1a: the same digits for the same name on every machine and in every run.
uint32_t NameHash(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

size_t FileNameLimit(const std::filesystem::path& folder) {
    // An empty folder means the current one. pathconf gives -1 when there is no limit or the call
    // fails, and NAME_MAX is used then.
    const long told = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return told > 0 ? std::min(static_cast<size_t>(told), size_t{NAME_MAX}) : size_t{NAME_MAX};
}

std::string FittedName(std::string_view stem, std::string_view ending, size_t limit) {
    if (stem.size() + ending.size() <= limit)
        return std::string(stem).append(ending);
    const size_t room =
        limit > ending.size() + HashMarkSize ? limit - ending.size() - HashMarkSize : 0;
    size_t cut = std::min(room, stem.size());
    // Backs up off UTF-8 continuation bytes so the prefix never ends inside a multi-byte
    // character.
    while (cut > 0 && cut < stem.size() && IsUtf8Continuation(stem[cut]))
        --cut;
    char mark[HashMarkSize + 1];
    std::snprintf(mark, sizeof mark, "~%08x", static_cast<unsigned>(NameHash(stem)));
    return std::string(stem.substr(0, cut)).append(mark).append(ending);
}

} // namespace tav
