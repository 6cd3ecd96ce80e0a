/*
 * Formats long doubles with std::to_chars, which ignores the locale, and parses them with
 * strtold_l under a private "C" locale object. As a result the decimal separator is always a
 * point, whatever the process locale is.
 */
#include "point_numbers.h"

#include <charconv>
#include <cstdlib>
#include <locale.h>

namespace tav {

namespace {

std::string ToChars(long double value, std::chars_format form, int precision) {
    // The widest fixed long double (about 4950 digits before the point) fits with its decimals.
    char text[5120];
    const auto result = std::to_chars(text, text + sizeof text, value, form, precision);
    // If to_chars fails, the result is an empty string rather than partial text.
    return result.ec == std::errc{} ? std::string(text, result.ptr) : std::string();
}

locale_t CLocale() {
    // The locale object is created once, on first use, and kept for the rest of the run.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c;
}

} // namespace

std::string PointFixed(long double value, int decimals) {
    return ToChars(value, std::chars_format::fixed, decimals);
}

std::string PointScientific(long double value, int decimals) {
    return ToChars(value, std::chars_format::scientific, decimals);
}

std::string PointGeneral(long double value, int precision) {
    return ToChars(value, std::chars_format::general, precision);
}

long double PointToLongDouble(const std::string& text) {
    return strtold_l(text.c_str(), nullptr, CLocale());
}

} // namespace tav
