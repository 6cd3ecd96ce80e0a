/*
 * Utf8SequenceLength classifies a lead byte, and IsUtf8 walks the text by those lengths, checking
 * each continuation byte and then the second byte's range.
 */
#include "utf8_text.h"

namespace tav {

int Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and 0xF5 and above would exceed
    // U+10FFFF, so all of these give 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool IsUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = Utf8SequenceLength(lead);
        if (length == 0 || i + static_cast<size_t>(length) > text.size())
            return false;
        for (int k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0xC0) != 0x80)
                return false;
        if (length > 1) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            // Only the second byte needs these ranges. For example, ED A0 80 would decode to the
            // surrogate U+D800.
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
                (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
                return false; // overlong, surrogate or beyond U+10FFFF
        }
        i += static_cast<size_t>(length);
    }
    return true;
}

} // namespace tav
