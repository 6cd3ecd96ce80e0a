#pragma once

// Characters that must not reach a reader raw from a file or a name: control characters, which
// move a terminal's cursor, change its colours or hide what came before, and the bidirectional
// embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069), which show a text in an
// order other than that of its characters ("Ann\u202Etxt.exe"). The left-to-right and
// right-to-left marks (U+200E, U+200F) only place neutral characters beside letters of another
// script, reorder nothing around them and are kept.

#include <optional>
#include <string>
#include <string_view>

namespace tav::text {

// Whether `c` is a control character (U+0000-U+001F, U+007F-U+009F) or a bidirectional
// embedding, override or isolate.
[[nodiscard]] bool IsUnsafeCharacter(char32_t c);

// The first unsafe character of `utf8` other than a tab; none when there is none. Bytes that
// are not UTF-8 are not looked at (the readers refuse them on their own).
[[nodiscard]] std::optional<char32_t> FirstUnsafeCharacter(std::string_view utf8);

// How a refusal names `c`: "U+202E".
[[nodiscard]] std::string CharacterName(char32_t c);

// `text` with each unsafe character, each byte that is not UTF-8 and the backslash shown as an
// escape: \x09 for a byte below 0x80 or one that is not UTF-8, \u202E for a character above;
// everything else as it is. The result holds no unsafe character and is UTF-8.
[[nodiscard]] std::string EscapeUnsafeCharacters(std::string_view text);

// As EscapeUnsafeCharacters, for a message of several lines in a window: line feeds and tabs,
// and the backslash, kept as they are.
[[nodiscard]] std::string EscapeUnsafeCharactersInLines(std::string_view text);

} // namespace tav::text
