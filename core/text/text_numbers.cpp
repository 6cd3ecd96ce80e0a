/*
 * Reads numbers from loosely typed text and stores "key value\r\n" entries in fixed-size,
 * zero-terminated byte arrays. The Read*Key functions pass what FindKeyValue finds to
 * ExtractNumber or ExtractInt. The Append*Key functions format a value with FormatGeneral or
 * std::to_string and add it through AppendText. Every decimal conversion uses the point-based
 * routines.
 */
#include "text_numbers.h"

#include "point_numbers.h"
#include "truncation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tav {

namespace {

bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Converts `s` by the rules of typed numbers: blanks, sign, digits, optional point and digits,
// optional exponent whose digits may be missing, blanks, end. False on any other shape.
bool ConvertFloatText(const std::string& s, long double& value) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && s[i] == ' ')
        ++i;
    std::string normal;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            normal += '-';
        ++i;
    }
    bool tookSomething = false;
    // A leading 0 turns ".5" into "0.5" and "-.5" into "-0.5"; a point on its own counts too and
    // gives 0.
    normal += '0';
    while (i < n && IsDigit(s[i])) {
        normal += s[i++];
        tookSomething = true;
    }
    if (i < n && s[i] == '.') {
        ++i;
        tookSomething = true;
        normal += '.';
        while (i < n && IsDigit(s[i]))
            normal += s[i++];
    }
    if (!tookSomething)
        return false;
    // An exponent with no digits is written as e0, so "2e" reads as 2.
    if (i < n && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool negative = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            negative = s[i] == '-';
            ++i;
        }
        long exponent = 0;
        while (i < n && IsDigit(s[i])) {
            // Far beyond any long double exponent; keeps the accumulation from overflowing.
            if (exponent < 1000000)
                exponent = exponent * 10 + (s[i] - '0');
            ++i;
        }
        normal += 'e';
        normal += std::to_string(negative ? -exponent : exponent);
    }
    while (i < n && s[i] == ' ')
        ++i;
    // Anything left after the trailing blanks, such as a second number, rejects the whole text.
    if (i != n)
        return false;
    const long double v = PointToLongDouble(normal);
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

long double ExtractFloat(std::string_view text, float fallback) {
    return ExtractNumber(text).value_or(static_cast<long double>(fallback));
}

// Every character that cannot be part of a number becomes a blank. So "x = 3.5 mV" gives 3.5, but
// two numbers fail, and so does an e in a word before the number: "Time 5" leaves "e 5".
std::optional<long double> ExtractNumber(std::string_view text) {
    std::string s(1, ' ');
    s.reserve(text.size() + 1);
    for (char c : text)
        s += IsNumberChar(c) ? c : ' ';
    long double value = 0;
    if (!ConvertFloatText(s, value))
        return std::nullopt;
    return value;
}

// Commas become points only when the text has no point: "1,5" gives "1.5", while "1,000.5" stays
// as it is.
std::string DecimalCommasAsPoints(std::string_view typed) {
    std::string text(typed);
    if (text.find('.') == std::string::npos)
        std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

// Reads only the first run of number characters. The result is 1 when there is no run, when the
// run is only a sign, when it holds a point or exponent ("2.5" gives 1), or when it is outside
// int32_t.
int32_t ExtractInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && !IsNumberChar(text[i]))
        ++i;
    size_t end = i;
    while (end < text.size() && IsNumberChar(text[end]))
        ++end;
    const std::string_view run = text.substr(i, end - i);
    size_t k = 0;
    bool negative = false;
    if (k < run.size() && (run[k] == '+' || run[k] == '-')) {
        negative = run[k] == '-';
        ++k;
    }
    if (k == run.size())
        return 1;
    int64_t magnitude = 0;
    for (; k < run.size(); ++k) {
        if (!IsDigit(run[k]))
            return 1;
        magnitude = magnitude * 10 + (run[k] - '0');
        // 2147483648 itself passes this check, so "-2147483648" gives the int32_t minimum; the
        // positive case is rejected below.
        if (magnitude > int64_t{2147483648})
            return 1;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max())
        return 1;
    return static_cast<int32_t>(value);
}

void AppendText(std::span<uint8_t> array, int32_t bound, std::string_view text,
                const WarningSink& sink) {
    // The text ends at the first zero within `bound`, or at `bound` if there is none.
    assert(bound >= 0 && static_cast<size_t>(bound) <= array.size());
    int32_t end = 0;
    while (end < bound && array[static_cast<size_t>(end)] != 0)
        ++end;
    // The strict comparison keeps one byte before `bound` unwritten. No zero is written after the
    // text, so the following bytes must already be zero. With bound 10 and 5 bytes used, "abcd"
    // fits and "abcde" warns.
    if (static_cast<int64_t>(end) + static_cast<int64_t>(text.size()) < bound) {
        for (size_t k = 0; k < text.size(); ++k)
            array[static_cast<size_t>(end) + k] = static_cast<uint8_t>(text[k]);
    } else {
        Warn(sink, " Array Full ");
    }
}

void AppendFloatKey(std::span<uint8_t> array, int32_t bound, std::string_view key,
                    long double value, const WarningSink& sink) {
    AppendTextKey(array, bound, key, FormatGeneral(value, 15), sink);
}

void AppendIntKey(std::span<uint8_t> array, int32_t bound, std::string_view key, int32_t value,
                  const WarningSink& sink) {
    AppendTextKey(array, bound, key, std::to_string(value), sink);
}

void AppendTextKey(std::span<uint8_t> array, int32_t bound, std::string_view key,
                   std::string_view value, const WarningSink& sink) {
    // The key, value and line end are each fitted separately, and each piece that does not fit
    // gives its own warning.
    AppendText(array, bound, key, sink);
    AppendText(array, bound, value, sink);
    AppendText(array, bound, "\r\n", sink);
}

std::string FindKeyValue(std::span<const uint8_t> bytes, int32_t length, std::string_view key) {
    // A negative `length` searches nothing, and the search never goes past the span.
    const size_t limit = std::min(bytes.size(), static_cast<size_t>(std::max(length, 0)));
    if (key.empty())
        return {};
    size_t counter = 0;
    size_t i = 0;
    bool found = false;
    while (i < limit && !found) {
        // `counter` counts the key bytes matched in a row, and a mismatch resets it to zero.
        if (bytes[i] == static_cast<uint8_t>(key[counter])) {
            if (++counter == key.size())
                found = true;
        } else {
            counter = 0;
        }
        ++i;
    }
    // A missing key and an empty value both give "", so each Read*Key leaves `target` unchanged in
    // both cases.
    if (!found)
        return {};
    // The value runs from just after the key to the next carriage return (13) or the limit.
    std::string value;
    while (i < limit && bytes[i] != 13)
        value += static_cast<char>(bytes[i++]);
    return value;
}

void ReadFloatKey(std::span<const uint8_t> bytes, int32_t length, std::string_view key,
                  float& target) {
    const std::string value = FindKeyValue(bytes, length, key);
    if (value.empty())
        return;
    // A value that holds no number reads as 1.
    const long double v = ExtractFloat(value, 1.0f);
    // A value beyond the float range would be undefined to convert; it saturates instead.
    constexpr long double maxFloat = std::numeric_limits<float>::max();
    target = static_cast<float>(std::clamp(v, -maxFloat, maxFloat));
}

void ReadIntKey(std::span<const uint8_t> bytes, int32_t length, std::string_view key,
                int32_t& target) {
    const std::string value = FindKeyValue(bytes, length, key);
    if (!value.empty())
        target = ExtractInt(value);
}

void ReadTextKey(std::span<const uint8_t> bytes, int32_t length, std::string_view key,
                 std::string& target) {
    std::string value = FindKeyValue(bytes, length, key);
    if (!value.empty())
        target = std::move(value);
}

namespace {

template <typename T, typename Better>
T Extreme(std::span<const T> values, int32_t h, T start, Better better) {
    // `h` is the last index included: values[0..h]. When h is -1, the start value is returned.
    assert(h < static_cast<int32_t>(values.size()));
    T held = start;
    for (int32_t i = 0; i <= h; ++i)
        if (better(values[static_cast<size_t>(i)], held))
            held = values[static_cast<size_t>(i)];
    return held;
}

} // namespace

int32_t MinInt(std::span<const int32_t> values, int32_t h) {
    return Extreme<int32_t>(values, h, 2147483647, [](int32_t a, int32_t b) { return a < b; });
}

int32_t MaxInt(std::span<const int32_t> values, int32_t h) {
    return Extreme<int32_t>(values, h, -2147483647, [](int32_t a, int32_t b) { return a > b; });
}

float MinFloat(std::span<const float> values, int32_t h) {
    return Extreme<float>(values, h, 1e38f, [](float a, float b) { return a < b; });
}

float MaxFloat(std::span<const float> values, int32_t h) {
    return Extreme<float>(values, h, -1e38f, [](float a, float b) { return a > b; });
}

// Takes max(value, lo), then the min with hi. In [0, 10], 12 gives 10 and -3 gives 0; when lo > hi
// the result is hi.
int32_t ClampInt(int32_t value, int32_t lo, int32_t hi) {
    const int32_t low[2] = {value, lo};
    const int32_t high[2] = {MaxInt(low, 1), hi};
    return MinInt(high, 1);
}

// Works like %g, but with a capital E, no sign or padding for a positive exponent, and no trailing
// zeros: 123456 at precision 3 gives "1.23E5".
std::string FormatGeneral(long double value, int precision) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";
    // Round to `precision` digits first: the exponent after rounding decides the form.
    const std::string sci = PointScientific(value, precision - 1);
    const size_t ePos = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    auto stripZeros = [](std::string s) {
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0')
                s.pop_back();
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        }
        return s;
    };
    // At precision 6, 999999.9 rounds to 1.00000e+06, so the exponent is 6 and the result is
    // "1E6". The exponent before rounding would be 5, which would choose fixed form.
    if (exponent >= -4 && exponent < precision)
        return stripZeros(PointFixed(value, precision - 1 - exponent));
    return stripZeros(sci.substr(0, ePos)) + "E" + std::to_string(exponent);
}

// Handles %[width][.precision] followed by d, f, g or %. Any other letter uses up an argument and
// adds only padding; width pads with spaces on the left.
std::string FormatText(std::string_view format, std::initializer_list<long double> args) {
    std::string out;
    auto arg = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        size_t k = i + 1;
        int width = 0;
        int precision = -1;
        while (k < format.size() && IsDigit(format[k]))
            width = width * 10 + (format[k++] - '0');
        if (k < format.size() && format[k] == '.') {
            precision = 0;
            ++k;
            while (k < format.size() && IsDigit(format[k]))
                precision = precision * 10 + (format[k++] - '0');
        }
        // A % with nothing after its width and precision ends the output.
        if (k >= format.size())
            break;
        const char kind = format[k];
        i = k;
        if (kind == '%') {
            out += '%';
            continue;
        }
        assert(arg != args.end());
        // A missing argument counts as 0 when assertions are off.
        const long double v = arg == args.end() ? 0 : *arg++;
        std::string piece;
        if (kind == 'd') {
            // An out-of-range cast would be undefined (and on x86 prints a huge value negative).
            piece = std::to_string(TruncSaturate<long long>(static_cast<double>(v)));
        } else if (kind == 'f') {
            // %f with no precision gives 6 decimals, and %g with no precision or precision 0 gives
            // 15 digits.
            piece = PointFixed(v, precision < 0 ? 6 : precision);
        } else if (kind == 'g') {
            piece = FormatGeneral(v, precision <= 0 ? 15 : precision);
        }
        if (static_cast<int>(piece.size()) < width)
            piece.insert(0, static_cast<size_t>(width) - piece.size(), ' ');
        out += piece;
    }
    return out;
}

} // namespace tav
