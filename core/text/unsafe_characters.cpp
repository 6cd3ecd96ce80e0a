/*
 * Walks UTF-8 text one well-formed sequence at a time: WellFormedLength checks a sequence through
 * IsUtf8, CharacterAt decodes it, and a byte that begins no valid sequence is stepped over alone.
 * FirstUnsafeCharacter stops at the first unsafe character other than a tab. Escaped rewrites each
 * character as itself or as a hex escape, and the two public escape functions differ only in
 * whether line feeds, tabs and backslashes pass through.
 */
#include "unsafe_characters.h"

#include "utf8_text.h"

namespace tav::text {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The character of the well-formed sequence of `length` bytes at the start of `bytes`.
char32_t CharacterAt(std::string_view bytes, int length) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // The mask keeps the lead byte's payload bits: 0x7F >> 2 is 0x1F for 110xxxxx. For C3 A9 that
    // gives 3, then (3 << 6) | 0x29 is U+00E9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < static_cast<size_t>(length); ++k)
        c = (c << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
    return c;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
int WellFormedLength(std::string_view bytes) {
    const int length = Utf8SequenceLength(static_cast<unsigned char>(bytes[0]));
    if (length == 0 || static_cast<size_t>(length) > bytes.size() ||
        !IsUtf8(bytes.substr(0, static_cast<size_t>(length))))
        return 0;
    return length;
}

std::string Hex(char32_t value, int digits) {
    std::string out;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += HexDigits[(value >> shift) & 15];
    return out;
}

} // namespace

bool IsUnsafeCharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::optional<char32_t> FirstUnsafeCharacter(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const int length = WellFormedLength(utf8.substr(i));
        if (length == 0) {
            ++i;
            continue;
        }
        const char32_t c = CharacterAt(utf8.substr(i), length);
        if (c != '\t' && IsUnsafeCharacter(c))
            return c;
        i += static_cast<size_t>(length);
    }
    return std::nullopt;
}

std::string CharacterName(char32_t c) {
    // Six digits only above U+FFFF, so U+202E shows as "U+202E" and U+1F600 as "U+01F600".
    return "U+" + Hex(c, c > 0xFFFF ? 6 : 4);
}

namespace {

std::string Escaped(std::string_view text, bool keepLines) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const int length = WellFormedLength(text.substr(i));
        // A malformed byte gets c = 0, which is never kept, so it always falls to the \x branch
        // with its raw byte.
        const char32_t c = length == 0 ? 0 : CharacterAt(text.substr(i), length);
        const bool kept = keepLines && (c == '\n' || c == '\t' || c == '\\');
        if (kept)
            out += static_cast<char>(c);
        else if (length == 0 || (length == 1 && (IsUnsafeCharacter(c) || c == '\\')))
            out.append("\\x").append(Hex(static_cast<unsigned char>(text[i]), 2));
        else if (IsUnsafeCharacter(c))
            out.append("\\u").append(Hex(c, 4));
        else
            out.append(text.substr(i, static_cast<size_t>(length)));
        i += length == 0 ? 1 : static_cast<size_t>(length);
    }
    return out;
}

} // namespace

std::string EscapeUnsafeCharacters(std::string_view text) {
    return Escaped(text, false);
}

std::string EscapeUnsafeCharactersInLines(std::string_view text) {
    return Escaped(text, true);
}

} // namespace tav::text
