/*
 * Splits CSV text into rows of fields. SplitLine walks one line character by character, tracking
 * whether a quote is open. ReadCsvRows applies it to each non-blank line, cleans each field with
 * SpreadsheetText and fails on a quote left open. CsvCells returns the plain split, and
 * CsvSeparatorFor uses it to choose the separator from the heading line.
 */
#include "csv_rows.h"

#include "text/csv_text.h"
#include "text/text_lines.h"
#include "text/text_trim.h"

namespace tav {

namespace {

// A quote may open anywhere in a field and is dropped. Inside quotes, a doubled quote gives one
// quote and the separator is kept as text: a,"b,""c""" gives a and b,"c". open is left true when
// the line ends inside quotes.
std::vector<std::string> SplitLine(std::string_view line, char separator, bool& open) {
    // An empty line still gives one empty field.
    std::vector<std::string> fields(1);
    open = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (open) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                open = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            open = true;
        } else if (c == separator) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

} // namespace

FileResultOf<std::vector<CsvRow>> ReadCsvRows(std::string_view text, const std::string& name,
                                              char separator) {
    std::vector<CsvRow> rows;
    for (TextLines lines(text); lines.Next();) {
        const int32_t number = lines.Number();
        const std::string_view line = lines.Line();
        if (TrimBlanksAndTabs(line).empty())
            continue;
        bool open = false;
        CsvRow row{number, SplitLine(line, separator, open)};
        for (std::string& field : row.fields)
            field = SpreadsheetText(field);
        // Fails on the first line whose quote stays open, so no rows are returned for the whole
        // text.
        if (open)
            return Failed(FileFailure::NotRead, {}, 0,
                          "cannot read " + name + ", line " + std::to_string(number) +
                              ": a quoted field is not closed on its line");
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> CsvCells(std::string_view line, char separator) {
    bool open = false;
    return SplitLine(line, separator, open);
}

char CsvSeparatorFor(std::string_view text, std::string_view heading,
                     std::string (*fold)(std::string_view)) {
    for (TextLines lines(text); lines.Next();) {
        if (TrimBlanksAndTabs(lines.Line()).empty())
            continue;
        bool open = false;
        const std::vector<std::string> fields = SplitLine(lines.Line(), ';', open);
        std::string joined;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                joined += ',';
            joined += fold(TrimBlanksAndTabs(fields[i]));
        }
        // Only the first non-blank line decides: a single field, or fields that differ from the
        // heading once folded and joined with commas, mean commas.
        return fields.size() > 1 && joined == heading ? ';' : ',';
    }
    return ',';
}

} // namespace tav
