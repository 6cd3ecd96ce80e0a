// Arbitrary bytes as a class roster's text, then the file names the class pack gives its
// students. Besides memory errors and undefined behaviour it stops when a name taken holds a
// control character or one that reorders text, when two names taken are one person (same Unicode
// form and case folded), when a file name is not safe (a separator, a leading dot, a control
// character, not UTF-8, too long) or not distinct from another where a system ignores case and
// form, when a name's two Unicode forms give two file names, or when folding is not stable.

#include "classroom/roster.h"
#include "classroom/safe_file_name.h"
#include "text/name_match.h"
#include "text/normal_form.h"
#include "text/unsafe_characters.h"
#include "text/utf8_text.h"

#include "fuzz_check.h"

#include <cstdint>
#include <set>
#include <string_view>

namespace {

void Check(bool condition, const char* what) {
    tav::fuzz::Check(condition, "fuzz_roster", what);
}

constexpr std::string_view Extension = ".tavs";
constexpr size_t LongestFileName = 60 + 12 + Extension.size(); // stem, "-N", extension

void CheckFileName(std::string_view file) {
    Check(file.ends_with(Extension) && file.size() > Extension.size(), "a file name has a stem");
    Check(file.size() <= LongestFileName, "a file name is short");
    Check(!file.starts_with('.') && !file.starts_with('-'), "a file name starts with no dot");
    Check(file.find_first_of("/\\:*?\"<>|") == std::string_view::npos,
          "a file name holds no separator or character a system refuses");
    Check(tav::IsUtf8(file), "a file name is UTF-8");
    Check(!tav::text::FirstUnsafeCharacter(file) && file.find('\t') == std::string_view::npos,
          "a file name holds no control character");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tav::FileResultOf<std::vector<tav::RosterName>> read =
        tav::ReadRosterText(text, "roster.txt");
    if (!read) {
        Check(!read.error().reason.empty(), "a refusal says why");
        return 0;
    }
    const std::vector<tav::RosterName>& roster = *read;
    std::vector<std::string> names;
    std::set<std::string> people;
    for (const tav::RosterName& r : roster) {
        Check(tav::IsUtf8(r.name) && !tav::text::FirstUnsafeCharacter(r.name),
              "a name taken holds no control character");
        const std::string folded = tav::text::NameForMatching(r.name);
        Check(people.insert(folded).second, "no person is named twice");
        Check(tav::text::NameForMatching(folded) == folded, "folding a folded name keeps it");
        const std::string nfc = tav::text::Nfc(r.name);
        Check(tav::text::Nfc(nfc) == nfc, "a name in form C stays so");
        Check(tav::text::NameForMatching(nfc) == folded, "a name's forms are one person");
        Check(tav::SafeFileStem(nfc) == tav::SafeFileStem(r.name),
              "a name's forms give one file name");
        names.push_back(r.name);
    }
    const std::vector<std::string> files = tav::DistinctFileNames(names, Extension);
    Check(files.size() == names.size(), "every student has a file");
    std::set<std::string> folded;
    for (const std::string& file : files) {
        CheckFileName(file);
        Check(folded.insert(tav::RosterFolded(file)).second, "file names are distinct");
    }
    return 0;
}
