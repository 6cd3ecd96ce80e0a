/*
 * Reads a roster text into trimmed names with their line numbers, and turns names into file names.
 * The roster is refused as a whole at the first line whose name is not UTF-8, holds an unsafe
 * character, or folds to a name already read. RosterFolded is the one comparison form used both
 * for duplicate names and for clashing file names, so the two are judged alike.
 */
#include "roster.h"

#include "classroom/safe_file_name.h"
#include "text/name_match.h"
#include "text/text_lines.h"
#include "text/text_trim.h"
#include "text/unsafe_characters.h"
#include "text/utf8_text.h"

#include <map>
#include <optional>
#include <set>

namespace tav {

std::string RosterFolded(std::string_view name) {
    return text::NameForMatching(name);
}

namespace {

Unexpected<FileError> Refused(std::string message) {
    return Failed(FileFailure::Refused, {}, 0, std::move(message));
}

} // namespace

FileResultOf<std::vector<RosterName>> ReadRosterText(std::string_view roster,
                                                     const std::string& path) {
    std::vector<RosterName> students;
    // Keys are folded names, so a repeat is found whatever its form; emplace keeps the first
    // entry, so `earlier` gives the line the name first appeared on for the message.
    std::map<std::string, int32_t> lineOf; // each name folded, and its line
    for (TextLines lines(roster); lines.Next();) {
        const int32_t number = lines.Number();
        const std::string_view name = TrimBlanksAndTabs(lines.Line());
        // The comment test runs after trimming, so an indented "  # note" is skipped too.
        if (name.empty() || name.starts_with('#'))
            continue;
        const std::string where =
            "cannot read the roster " + path + ", line " + std::to_string(number);
        if (!IsUtf8(name))
            return Refused(where + ": it is not a name in UTF-8 text");
        if (const std::optional<char32_t> c = text::FirstUnsafeCharacter(name))
            return Refused(where + ": the name holds " + text::CharacterName(*c) +
                           ", a control character or one that shows text in another order");
        const auto [earlier, fresh] = lineOf.emplace(RosterFolded(name), number);
        if (!fresh)
            return Refused("the roster " + path + " names " + std::string(name) +
                           " twice, in any case or Unicode form (lines " +
                           std::to_string(earlier->second) + " and " + std::to_string(number) +
                           "): make the names differ, so each has a file and a row");
        students.push_back({std::string(name), number});
    }
    // A roster of only blank and comment lines is refused here.
    if (students.empty())
        return Refused("the roster " + path + " names no student");
    return students;
}

std::vector<std::string> DistinctFileNames(const std::vector<std::string>& names,
                                           std::string_view extension) {
    std::set<std::string> taken;
    std::vector<std::string> files;
    files.reserve(names.size());
    for (const std::string& student : names) {
        const std::string stem = SafeFileStem(student);
        std::string name = stem + std::string(extension);
        // Example: "Ann Lee" and "Ann_Lee" both give the stem "Ann_Lee", so the second becomes
        // "Ann_Lee-2" plus the extension. The counter skips every folded name already taken,
        // including a "-2" name that an earlier student's own stem produced.
        for (int n = 2; taken.contains(RosterFolded(name)); ++n)
            name = stem + "-" + std::to_string(n) + std::string(extension);
        taken.insert(RosterFolded(name));
        files.push_back(std::move(name));
    }
    return files;
}

} // namespace tav
