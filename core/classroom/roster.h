#pragma once

// A class roster: one student's name a line (UTF-8), blank lines and lines starting with "#"
// skipped, names trimmed of blanks and tabs. Names are one person whatever their Unicode form,
// case or apostrophes, so a roster naming one twice is refused; so is a name holding a control
// character or one that shows text in another order.

#include "base/file_error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

struct RosterName {
    std::string name; // as typed, trimmed
    int32_t line = 0; // 1 for the first line
};

// The names of the roster `text`, read from `path`; or a failure whose reason, the whole message,
// names the path and line of a name that cannot be taken, or says that no student is named.
[[nodiscard]] FileResultOf<std::vector<RosterName>> ReadRosterText(std::string_view text,
                                                                   const std::string& path);

// Each name's file name (SafeFileStem and `extension`), distinct from the others' even where a
// system ignores letter case or Unicode form: "-2", "-3" added to later ones that would clash.
[[nodiscard]] std::vector<std::string> DistinctFileNames(const std::vector<std::string>& names,
                                                         std::string_view extension);

// The form names and file names are compared in.
[[nodiscard]] std::string RosterFolded(std::string_view name);

} // namespace tav
