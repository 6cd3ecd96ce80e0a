#include "csv_text.h"

#include "point_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tav {

std::string PlainDecimal(float value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, result.ptr);
}

std::string SampleTime(int32_t index, double stepMs) {
    if (!std::isfinite(stepMs))
        return PlainDecimal(static_cast<float>(index * stepMs));
    // The step as the decimal its float stands for (7 significant digits): digits x 10^power.
    const std::string scientific = PointScientific(stepMs, 6);
    const char* text = scientific.c_str();
    const char* e = std::strchr(text, 'e');
    int64_t digits = 0;
    int decimals = 0;
    bool afterPoint = false;
    for (const char* c = text; c != e; ++c) {
        if (*c == '.') {
            afterPoint = true;
        } else if (*c >= '0' && *c <= '9') {
            digits = digits * 10 + (*c - '0');
            decimals += afterPoint ? 1 : 0;
        }
    }
    const int power = std::atoi(e + 1) - decimals;
    const int64_t product = digits * index; // at most 10^7 x 2^31
    if (product == 0)
        return "0";
    std::string number = std::to_string(product);
    if (power >= 0) {
        number.append(static_cast<size_t>(power), '0');
    } else {
        const auto places = static_cast<size_t>(-power);
        if (number.size() <= places)
            number.insert(0, places - number.size() + 1, '0');
        number.insert(number.size() - places, 1, '.');
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.')
            number.pop_back();
    }
    return (stepMs < 0 ? "-" : "") + number;
}

std::string CsvHeaderRow(std::span<const int32_t> recordNumbers) {
    std::string row = "time_ms";
    for (const int32_t n : recordNumbers)
        row.append(",vm_mV_").append(std::to_string(n));
    row += '\n';
    return row;
}

std::string CsvValue(int16_t count, int64_t zero, float scale) {
    // Adding +0 turns a zero potential of negative scale into 0, never -0.
    return PlainDecimal(static_cast<float>(count - zero) * scale + 0.0f);
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number of digits at the start of `text`.
size_t DigitRun(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && IsDigit(text[n]))
        ++n;
    return n;
}

// Characters a spreadsheet takes as the start of a formula (or that hide one after them).
bool StartsFormula(std::string_view text) {
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// Whether `text`, after its leading single quotes, starts a formula: a cell that needs a quote
// in front, or a cell that had one put there.
bool QuotesBeforeFormula(std::string_view text) {
    const size_t quotes = text.find_first_not_of('\'');
    return quotes != std::string_view::npos && StartsFormula(text.substr(quotes));
}

std::string Quoted(std::string_view text) {
    std::string field(1, '"');
    for (const char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    field += '"';
    return field;
}

} // namespace

bool IsCsvNumber(std::string_view text) {
    if (text.starts_with('-'))
        text.remove_prefix(1);
    const size_t whole = DigitRun(text);
    text.remove_prefix(whole);
    size_t fraction = 0;
    if (text.starts_with('.')) {
        text.remove_prefix(1);
        fraction = DigitRun(text);
        text.remove_prefix(fraction);
    }
    if (whole + fraction == 0)
        return false;
    if (text.starts_with('e') || text.starts_with('E')) {
        text.remove_prefix(1);
        if (text.starts_with('-') || text.starts_with('+'))
            text.remove_prefix(1);
        const size_t exponent = DigitRun(text);
        if (exponent == 0)
            return false;
        text.remove_prefix(exponent);
    }
    return text.empty();
}

std::string SpreadsheetSafe(std::string_view text) {
    if (IsCsvNumber(text) || !QuotesBeforeFormula(text))
        return std::string(text);
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "'" + string.
    std::string quoted(1, '\'');
    return quoted.append(text);
}

std::string SpreadsheetText(std::string_view cell) {
    if (cell.starts_with('\'') && QuotesBeforeFormula(cell))
        cell.remove_prefix(1);
    return std::string(cell);
}

std::string CsvField(std::string_view text) {
    const std::string safe = SpreadsheetSafe(text);
    if (safe.find_first_of(",\"\r\n") == std::string::npos)
        return safe;
    return Quoted(safe);
}

std::string QuotedCsvField(std::string_view text) {
    return Quoted(SpreadsheetSafe(text));
}

} // namespace tav
