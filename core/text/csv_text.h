#pragma once

// The text of records written as CSV, shared by the window's export and tavsim's --csv so that
// both give the same columns and the same numbers: a header row "time_ms,vm_mV_N,...", then one
// row per sample with its time and each record's channel 0 value in mV.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tav {

// The shortest plain decimal (no exponent) that reads back as the same float: -84.15527, 0.01.
[[nodiscard]] std::string PlainDecimal(float value);

// The time of sample `index` in ms: the exact decimal of index times the interval, where the
// interval is the decimal its float stands for (7 significant digits): 98 x 0.01 gives "0.98".
[[nodiscard]] std::string SampleTime(int32_t index, double stepMs);

// "time_ms,vm_mV_N1,vm_mV_N2,...\n": one column per record, named by its record number.
[[nodiscard]] std::string CsvHeaderRow(std::span<const int32_t> recordNumbers);

// A stored count as the CSV gives it: (count - zero) * scale in plain decimal, a zero never
// written as -0.
[[nodiscard]] std::string CsvValue(int16_t count, int64_t zero, float scale);

// Whether `text` is a plain number a spreadsheet reads as a number and nothing else: an optional
// minus, digits with an optional point and fraction, an optional exponent ("-84.15", "1e-3",
// ".5"). "-2+3", "+5", "1,5" and "-" are not.
[[nodiscard]] bool IsCsvNumber(std::string_view text);

// `text` as a spreadsheet must take it: as it is when it is a number or begins with none of
// = + - @ tab or carriage return, otherwise with a single quote in front, so that a spreadsheet
// shows it as text and never runs it as a formula. A text that is already such a quote run
// before one of those characters ("'=1") gains a quote too, so that reading undoes exactly one.
[[nodiscard]] std::string SpreadsheetSafe(std::string_view text);

// The text a cell written by SpreadsheetSafe stands for: its leading quote taken off when quotes
// are followed by = + - @ tab or carriage return; any other cell as it is.
[[nodiscard]] std::string SpreadsheetText(std::string_view cell);

// `text` as one CSV field, made SpreadsheetSafe: as it is when it holds no comma, quote or line
// break, otherwise in double quotes with its quotes doubled.
[[nodiscard]] std::string CsvField(std::string_view text);

// As CsvField, always in double quotes.
[[nodiscard]] std::string QuotedCsvField(std::string_view text);

} // namespace tav
