/*
 * Forwards escaping of terminal-bound text to the text library's EscapeUnsafeCharacters.
 */
#include "terminal_text.h"

#include "text/unsafe_characters.h"

namespace tavsim {

std::string EscapeControlCharacters(std::string_view text) {
    return tav::text::EscapeUnsafeCharacters(text);
}

} // namespace tavsim
