/*
 * Converts UTF-8 text to code points, then applies canonical decomposition, canonical ordering and
 * canonical composition, and encodes the result back to UTF-8. Decomposition, case folding and
 * composition look characters up in sorted tables, while Hangul syllables are split and joined by
 * arithmetic. The stages must run in that order, because Composed expects decomposed, canonically
 * ordered input. Text that fails IsUtf8 is never decoded.
 */
#include "normal_form.h"

#include "unicode_tables.h"
#include "utf8_text.h"

#include <algorithm>
#include <vector>

namespace tav::text {

namespace {

using Characters = std::vector<char32_t>;

// Hangul syllables are composed of leading consonant, vowel and optional trailing consonant.
constexpr char32_t SyllableFirst = 0xAC00;
constexpr char32_t LeadFirst = 0x1100;
constexpr char32_t VowelFirst = 0x1161;
constexpr char32_t TrailFirst = 0x11A7; // one before the first trailing consonant
constexpr char32_t LeadCount = 19;
constexpr char32_t VowelCount = 21;
constexpr char32_t TrailCount = 28;
// 19 x 21 x 28 = 11172 syllables, starting at U+AC00.
constexpr char32_t SyllableCount = LeadCount * VowelCount * TrailCount;

// Expects well-formed UTF-8, which both public functions check first; continuation bytes are not
// checked here. The mask keeps the lead byte's payload bits: 0x7F >> 2 = 0x1F for two bytes, 0x0F
// for three, 0x07 for four.
Characters Decoded(std::string_view utf8) {
    Characters out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = Utf8SequenceLength(lead);
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        out.push_back(c);
        i += static_cast<size_t>(length);
    }
    return out;
}

// Each code point takes the shortest form for its value, one to four bytes, so the reserve is only
// a lower bound.
std::string Encoded(const Characters& characters) {
    std::string out;
    out.reserve(characters.size());
    for (const char32_t c : characters) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Appends what `table` maps `c` to, or `c` itself when the table does not hold it.
void AppendMapped(const MappingTable& table, char32_t c, Characters& out) {
    // The binary search needs entries sorted by character; a hit appends `length` characters from
    // `offset` in the shared pool.
    const auto found = std::lower_bound(
        table.entries.begin(), table.entries.end(), c,
        [](const MappedCharacter& entry, char32_t key) { return entry.character < key; });
    if (found == table.entries.end() || found->character != c) {
        out.push_back(c);
        return;
    }
    const auto mapped = table.pool.subspan(found->offset, found->length);
    out.insert(out.end(), mapped.begin(), mapped.end());
}

uint8_t CombiningClass(char32_t c) {
    const std::span<const CombiningClassRun> runs = CombiningClasses();
    // The runs are sorted by their first character, so only the run just before the first run
    // starting after `c` can hold it. Characters outside every run have class 0.
    const auto found = std::upper_bound(
        runs.begin(), runs.end(), c,
        [](char32_t key, const CombiningClassRun& run) { return key < run.first; });
    if (found == runs.begin())
        return 0;
    const CombiningClassRun& run = *(found - 1);
    return c <= run.last ? run.combiningClass : 0;
}

// Canonical ordering: each run of combining marks sorted by combining class, stably.
void OrderMarks(Characters& text) {
    size_t i = 0;
    while (i < text.size()) {
        // Starters (class 0) never move, and only a maximal run of marks is sorted, so marks never
        // cross a starter; stable_sort keeps marks of equal class in their typed order.
        if (CombiningClass(text[i]) == 0) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && CombiningClass(text[end]) != 0)
            ++end;
        std::stable_sort(
            text.begin() + static_cast<std::ptrdiff_t>(i),
            text.begin() + static_cast<std::ptrdiff_t>(end),
            [](char32_t a, char32_t b) { return CombiningClass(a) < CombiningClass(b); });
        i = end;
    }
}

Characters Decomposed(const Characters& text) {
    const MappingTable table = Decompositions();
    Characters out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        // index / 588 gives the leading consonant, (index % 588) / 28 the vowel, and index % 28
        // the trailing consonant, which is left out when it is 0. U+AC01 gives U+1100, U+1161,
        // U+11A8.
        if (c >= SyllableFirst && c < SyllableFirst + SyllableCount) {
            const char32_t index = c - SyllableFirst;
            out.push_back(LeadFirst + index / (VowelCount * TrailCount));
            out.push_back(VowelFirst + (index % (VowelCount * TrailCount)) / TrailCount);
            if (index % TrailCount != 0)
                out.push_back(TrailFirst + index % TrailCount);
        } else {
            AppendMapped(table, c, out);
        }
    }
    // Mapped decompositions can leave marks out of order, so the whole output is reordered once
    // here.
    OrderMarks(out);
    return out;
}

Characters CaseFolded(const Characters& text) {
    const MappingTable table = CaseFoldings();
    Characters out;
    out.reserve(text.size());
    for (const char32_t c : text)
        AppendMapped(table, c, out);
    return out;
}

// The character `first` and `second` compose to, or 0.
char32_t Composite(char32_t first, char32_t second) {
    if (first >= LeadFirst && first < LeadFirst + LeadCount && second >= VowelFirst &&
        second < VowelFirst + VowelCount)
        return SyllableFirst +
               ((first - LeadFirst) * VowelCount + (second - VowelFirst)) * TrailCount;
    // Only an LV syllable (an index that is a multiple of 28) takes a trailing consonant, and
    // `second > TrailFirst` excludes U+11A7.
    if (first >= SyllableFirst && first < SyllableFirst + SyllableCount &&
        (first - SyllableFirst) % TrailCount == 0 && second > TrailFirst &&
        second < TrailFirst + TrailCount)
        return first + (second - TrailFirst);
    // The pairs must be sorted by (first, second); a pair that is not in the table composes to 0.
    const std::span<const Composition> pairs = PrimaryComposites();
    const auto found =
        std::lower_bound(pairs.begin(), pairs.end(), std::pair(first, second),
                         [](const Composition& c, const std::pair<char32_t, char32_t>& key) {
                             return std::pair(c.first, c.second) < key;
                         });
    return found != pairs.end() && found->first == first && found->second == second
               ? found->composite
               : 0;
}

// Canonical composition of decomposed, canonically ordered text.
Characters Composed(const Characters& text) {
    Characters out;
    out.reserve(text.size());
    size_t starter = 0;
    bool haveStarter = false;
    uint8_t lastClass = 0;
    for (const char32_t c : text) {
        const uint8_t cls = CombiningClass(c);
        // A mark blocked by an earlier mark of the same or a higher class, or a starter after
        // anything but the starter itself, does not compose.
        const bool blocked =
            !out.empty() && out.size() - 1 != starter && (lastClass == 0 || lastClass >= cls);
        // Marks that come before the first starter are kept as they are. When a pair composes, the
        // starter is replaced in place and `c` is dropped, so `lastClass` still holds the class of
        // the last character in `out`.
        if (haveStarter && !blocked) {
            if (const char32_t composite = Composite(out[starter], c); composite != 0) {
                out[starter] = composite;
                continue;
            }
        }
        // Only a starter that did not compose becomes the starter for the characters that follow.
        if (cls == 0) {
            starter = out.size();
            haveStarter = true;
        }
        lastClass = cls;
        out.push_back(c);
    }
    return out;
}

} // namespace

std::string Nfc(std::string_view utf8) {
    if (!IsUtf8(utf8))
        return std::string(utf8);
    return Encoded(Composed(Decomposed(Decoded(utf8))));
}

std::string NfcCaseFolded(std::string_view utf8) {
    if (!IsUtf8(utf8))
        return std::string(utf8);
    // Case folding can give several characters, or characters that decompose, so its output is
    // decomposed and reordered again before composition.
    return Encoded(Composed(Decomposed(CaseFolded(Decomposed(Decoded(utf8))))));
}

} // namespace tav::text
