#pragma once

// Numbers as text with a point for decimals whatever the user's locale: the window's toolkit sets
// the C library's numeric locale from the environment, and printf and strtod follow it. Every
// number the program writes into or reads from a file, a header, a CSV, a JSON text, a log or a
// command line goes through these, never through the process's locale.

#include <string>

namespace tav {

// As printf's "%.*Lf", "%.*Le" and "%.*Lg" in the "C" locale.
[[nodiscard]] std::string PointFixed(long double value, int decimals);
[[nodiscard]] std::string PointScientific(long double value, int decimals);
[[nodiscard]] std::string PointGeneral(long double value, int precision);

// As strtold in the "C" locale: the value of the longest number at the start of `text` (0 when
// there is none), out of range as strtold gives it (HUGE_VALL or a value near zero).
[[nodiscard]] long double PointToLongDouble(const std::string& text);

} // namespace tav
