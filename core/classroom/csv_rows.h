#pragma once

// Reading the small CSV files a teacher gives tavsim (a marking key, the students' answers): one
// record a line, fields separated by commas (or semicolons, as spreadsheets write CSV where the
// decimal mark is a comma), a field in double quotes may hold commas and doubled
// quotes. Line feed or CR LF line ends, an optional byte order mark; blank lines are skipped.
// A cell the program wrote with a single quote in front so that a spreadsheet takes it as text
// ("'=SUM(1)", "'-2+3") is read as the text it stands for ("=SUM(1)"). A file typed by hand, a
// student's answers, is read the same way: a quote before = + - @ is what a spreadsheet shows as
// text, so "'-84.2" is the answer -84.2.

#include "base/file_error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

struct CsvRow {
    int32_t line = 0; // 1 for the file's first line
    std::vector<std::string> fields;
};

// The rows of `text`, fields separated by `separator`; or a failure whose reason, the whole
// message, names `name` and the line of a quote left open.
[[nodiscard]] FileResultOf<std::vector<CsvRow>>
ReadCsvRows(std::string_view text, const std::string& name, char separator = ',');

// The cells of one CSV line as a spreadsheet takes them: quotes removed and doubled quotes made
// single, nothing else undone (a cell's leading single quote stays).
[[nodiscard]] std::vector<std::string> CsvCells(std::string_view line, char separator = ',');

// The separator of a CSV text whose first line that is not blank is the heading `heading`
// (comma-separated names, compared as `fold` gives them): ';' when that line, split at its
// semicolons, is the heading, else ','.
[[nodiscard]] char CsvSeparatorFor(std::string_view text, std::string_view heading,
                                   std::string (*fold)(std::string_view));

} // namespace tav
