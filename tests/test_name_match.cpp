// Names compared as one person whatever their Unicode form or case: the normal forms against
// expectations computed with Python's unicodedata (normalize("NFC", ...) and
// normalize("NFC", normalize("NFD", s).casefold())), and the quotes folded for matching.

#include "text/name_match.h"
#include "text/normal_form.h"

#include <gtest/gtest.h>

#include <string>

using namespace tav::text;

namespace {

struct NormalCase {
    std::string text, nfc, folded;
};

// clang-format off
const NormalCase NormalCases[] = {
    {"Zo\xC3\xAB", "Zo\xC3\xAB", "zo\xC3\xAB"}, // precomposed
    {"Zoe\xCC\x88", "Zo\xC3\xAB", "zo\xC3\xAB"}, // decomposed
    {"\xC3\x89LISE", "\xC3\x89LISE", "\xC3\xA9lise"}, // capitals
    {"E\xCC\x81lise", "\xC3\x89lise", "\xC3\xA9lise"}, // decomposed capital
    {"Stra\xC3\x9F" "e", "Stra\xC3\x9F" "e", "strasse"}, // sharp s
    {"\xE1\xBA\x9E", "\xE1\xBA\x9E", "ss"}, // capital sharp s
    {"\xC7\x85", "\xC7\x85", "\xC7\x86"}, // title-case digraph
    {"\xC4\xB0stanbul", "\xC4\xB0stanbul", "i\xCC\x87stanbul"}, // dotted capital I
    {"\xEF\xAC\x83", "\xEF\xAC\x83", "ffi"}, // ligature: folded, not decomposed
    {"a\xCC\x81\xCC\xA3", "\xE1\xBA\xA1\xCC\x81", "\xE1\xBA\xA1\xCC\x81"}, // marks out of order
    {"\xCE\xB1\xCD\x85\xCC\x81", "\xE1\xBE\xB4", "\xCE\xAC\xCE\xB9"}, // iota subscript folds to a starter
    {"\xE2\x84\xAB\xE2\x84\xA6", "\xC3\x85\xCE\xA9", "\xC3\xA5\xCF\x89"}, // angstrom and ohm signs
    {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8\xED\x95\x9C", "\xEA\xB0\x81\xED\x95\x9C",
     "\xEA\xB0\x81\xED\x95\x9C"}, // Hangul jamo and syllable
    {"\xCE\x97\xCC\x93\xCD\x85", "\xE1\xBE\x98", "\xE1\xBC\xA0\xCE\xB9"}, // Greek capital, marks
    {"\xE1\x8F\xB8\xEA\xAD\xB0", "\xE1\x8F\xB8\xEA\xAD\xB0", "\xE1\x8F\xB0\xE1\x8E\xA0"}, // Cherokee
    {"\xF0\x9E\xA4\x80", "\xF0\x9E\xA4\x80", "\xF0\x9E\xA4\xA2"}, // Adlam capital
    {"\xE0\xA5\x98", "\xE0\xA4\x95\xE0\xA4\xBC", "\xE0\xA4\x95\xE0\xA4\xBC"}, // composition exclusion
    {"e\xCC\x88\xCC\x81x\xCC\x88", "\xC3\xAB\xCC\x81\xE1\xBA\x8D",
     "\xC3\xAB\xCC\x81\xE1\xBA\x8D"}, // two marks on one letter
    {"\xCC\x81" "a", "\xCC\x81" "a", "\xCC\x81" "a"}, // a mark with no letter before it
    {"", "", ""},
    {"Ann\xFF\xC3", "Ann\xFF\xC3", "Ann\xFF\xC3"}, // not UTF-8: as it is
};
// clang-format on

} // namespace

TEST(NormalForm, AgreesWithPythonsUnicodeData) {
    for (const NormalCase& c : NormalCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Nfc(c.text), c.nfc);
        EXPECT_EQ(NfcCaseFolded(c.text), c.folded);
        EXPECT_EQ(Nfc(c.nfc), c.nfc);
        EXPECT_EQ(NfcCaseFolded(c.folded), c.folded);
    }
}

TEST(NameMatch, OnePersonWhateverTheFormCaseOrApostrophe) {
    const struct {
        std::string a, b;
        bool same;
    } pairs[] = {
        {"Zo\xC3\xAB", "ZOE\xCC\x88", true},
        {"\xC3\x89LISE", "\xC3\xA9lise", true},
        {"O\xE2\x80\x99"
         "Brien",
         "o'brien", true},
        {"O\xE2\x80\x98"
         "Brien",
         "O\xCA\xBC"
         "Brien",
         true},
        {"\xE2\x80\x9CPat\xE2\x80\x9D", "\"pat\"", true},
        {"Zoe", "Zo\xC3\xAB", false},
        {"Elise", "\xC3\x89lise", false},
        {"Ann", "Anne", false},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.a + " / " + p.b);
        EXPECT_EQ(NameForMatching(p.a) == NameForMatching(p.b), p.same);
    }
}
