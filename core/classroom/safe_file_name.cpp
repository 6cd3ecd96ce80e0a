/*
 * Turns a typed name into a file-name stem by walking its NFC form one UTF-8 sequence at a time.
 * Whole valid characters beyond ASCII are kept, and so are ASCII letters, digits, '-' and '.';
 * each run of anything else becomes one '_'. The stem is then trimmed of trailing '_' and '.' and
 * of leading '.', '-' and '_'. It becomes "student" when nothing is left, and gets a trailing '_'
 * when its part before the first dot is a reserved device name.
 */
#include "safe_file_name.h"

#include "text/normal_form.h"
#include "text/text_case.h"
#include "text/utf8_text.h"

#include <array>

namespace tav {

namespace {

// The cap is in bytes, not characters; it is checked before each piece, and a multi-byte character
// is added only when it fits whole.
constexpr size_t LongestStem = 60;

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool KeptAscii(char c) {
    const char lower = AsciiLower(c);
    return (lower >= 'a' && lower <= 'z') || IsAsciiDigit(c) || c == '-' || c == '.';
}

bool IsDeviceName(std::string_view stem) {
    static constexpr std::array<std::string_view, 6> plain = {"con", "prn", "aux",
                                                              "nul", "com", "lpt"};
    const std::string_view base = stem.substr(0, stem.find('.'));
    for (std::string_view device : plain) {
        if (EqualIgnoringCase(base, device))
            return true;
        // The numbered forms: "COM1" or "lpt9" match, as does "Com3.x", since `base` is only the
        // part before the first dot.
        if ((device == "com" || device == "lpt") && base.size() == 4 &&
            EqualIgnoringCase(base.substr(0, 3), device) && IsAsciiDigit(base[3]))
            return true;
    }
    return false;
}

} // namespace

std::string SafeFileStem(std::string_view typed) {
    // One name typed in two Unicode forms gives one file name.
    const std::string nfc = text::Nfc(typed);
    const std::string_view name = nfc;
    std::string stem;
    size_t i = 0;
    while (i < name.size() && stem.size() < LongestStem) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // A length of 0 marks a byte that starts no sequence; it is taken as one byte, so the loop
        // always advances. A sequence cut short at the end is clamped by substr and then fails
        // IsUtf8.
        const int length = Utf8SequenceLength(lead);
        const std::string_view piece =
            name.substr(i, length == 0 ? 1 : static_cast<size_t>(length));
        i += piece.size();
        // Whole characters beyond ASCII are kept (but not the C1 controls and no-break space).
        const bool wide =
            length > 1 && IsUtf8(piece) &&
            !(lead == 0xC2 && piece.size() == 2 && static_cast<unsigned char>(piece[1]) <= 0xA0);
        if (wide && stem.size() + piece.size() <= LongestStem)
            stem += piece;
        else if (length == 1 && KeptAscii(name[i - 1]))
            stem += name[i - 1];
        else if (!stem.empty() && stem.back() != '_')
            stem += '_';
    }
    while (!stem.empty() && (stem.back() == '_' || stem.back() == '.'))
        stem.pop_back();
    while (!stem.empty() && (stem.front() == '.' || stem.front() == '-' || stem.front() == '_'))
        stem.erase(0, 1);
    if (stem.empty())
        return "student";
    // Example: "Con" becomes "Con_" and "lpt1.notes" becomes "lpt1.notes_".
    if (IsDeviceName(stem))
        stem += "_";
    return stem;
}

} // namespace tav
