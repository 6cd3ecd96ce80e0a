// Control characters and those that show text in another order, found and shown as escapes.

#include "text/unsafe_characters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tav::text;

// Each case holds one text and what the three functions should make of it, so the rows fix where
// finding, escaping and escaping with line breaks kept differ.
TEST(UnsafeCharacters, AreFoundAndShownAsEscapes) {
    const struct {
        std::string text;
        // The first character found unsafe in the text, or nullopt when none is found.
        std::optional<char32_t> first;
        // In the cases, inLines keeps tabs, newlines and backslashes as they stand, while escaped
        // writes them as \x escapes.
        std::string escaped, inLines;
    } cases[] = {
        {"Ann Smith", std::nullopt, "Ann Smith", "Ann Smith"},
        {"Zo\xC3\xAB\xE2\x80\x8F!", std::nullopt, "Zo\xC3\xAB\xE2\x80\x8F!",
         "Zo\xC3\xAB\xE2\x80\x8F!"},               // a right-to-left mark is harmless
        {"a\tb", std::nullopt, "a\\x09b", "a\tb"}, // a tab is no refusal, but escaped on a terminal
        {std::string("a\0b", 3), U'\0', "a\\x00b", "a\\x00b"},
        {"two\nlines", '\n', "two\\x0Alines", "two\nlines"},
        {"red\x1B[31m", 0x1B, "red\\x1B[31m", "red\\x1B[31m"},
        {"del\x7F", 0x7F, "del\\x7F", "del\\x7F"},
        {"c1\xC2\x9B", 0x9B, "c1\\u009B", "c1\\u009B"},
        {"Ann\xE2\x80\xAEtxt.exe", 0x202E, "Ann\\u202Etxt.exe", "Ann\\u202Etxt.exe"},
        {"\xE2\x80\xAA\xE2\x81\xA9", 0x202A, "\\u202A\\u2069", "\\u202A\\u2069"},
        {"not\xFFutf8\xC3", std::nullopt, "not\\xFFutf8\\xC3", "not\\xFFutf8\\xC3"},
        {"back\\slash", std::nullopt, "back\\x5Cslash", "back\\slash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FirstUnsafeCharacter(c.text), c.first);
        EXPECT_EQ(EscapeUnsafeCharacters(c.text), c.escaped);
        EXPECT_EQ(EscapeUnsafeCharactersInLines(c.text), c.inLines);
        // Escaped text must leave nothing for FirstUnsafeCharacter to find.
        EXPECT_FALSE(FirstUnsafeCharacter(c.escaped));
    }
    EXPECT_EQ(CharacterName(0x202E), "U+202E");
    // CharacterName pads to four hex digits, so 0x85 gives U+0085.
    EXPECT_EQ(CharacterName(0x85), "U+0085");
}
