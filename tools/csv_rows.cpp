/*
 * Splits CSV text into rows of fields, one row per non-blank line, each tagged with its line
 * number so that messages can point at it. A quoted field must close on its own line, and a line
 * left inside quotes is refused with a FileError naming that line.
 */
#include "csv_rows.h"

#include "tool_error.h"

namespace tavsim {

namespace {

// A quote anywhere outside quotes opens a quoted stretch, and inside one a doubled quote gives one
// literal quote: a,"b""c",d gives a, b"c and d. `open` tells the caller whether the line ended
// inside quotes.
std::vector<std::string> SplitLine(std::string_view line, bool& open) {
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
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

} // namespace

std::vector<CsvRow> ReadCsvRows(std::string_view text, const std::string& name) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<CsvRow> rows;
    int32_t number = 0;
    while (!text.empty()) {
        // Counted before blank lines are skipped, so the numbers stay those of the lines in the
        // text.
        ++number;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // With no newline left, the last line takes the rest of the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        bool open = false;
        CsvRow row{number, SplitLine(line, open)};
        if (open)
            throw FileError("cannot read " + name + ", line " + std::to_string(number) +
                            ": a quoted field is not closed on its line");
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace tavsim
