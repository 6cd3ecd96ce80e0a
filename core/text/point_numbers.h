#pragma once

// Numbers as text with a point for decimals whatever the user's locale. The window's toolkit sets
// the process's numeric locale from the environment; these routines never consult it: they write
// with std::to_chars and read under a "C" locale object of their own. Every number the program
// writes into or reads from a file, a header, a CSV, a JSON text, a log or a command line goes
// through these.

#include <string>

namespace tav {

// Fixed notation with `decimals` digits after the point, scientific notation with `decimals` digits
// after the point, and the shorter of the two with `precision` significant digits: the same bytes
// as C's conversions f, e and g give in the "C" locale.
[[nodiscard]] std::string PointFixed(long double value, int decimals);
[[nodiscard]] std::string PointScientific(long double value, int decimals);
[[nodiscard]] std::string PointGeneral(long double value, int precision);

// The value of the longest number at the start of `text`, read with a point for decimals (0 when
// there is none; out of range, HUGE_VALL or a value near zero), as C reads it in the "C" locale.
[[nodiscard]] long double PointToLongDouble(const std::string& text);

} // namespace tav
