/*
 * Writes and reads a class pack's marking key as CSV. KeyLine formats one row in the column order
 * of MarkingKeyHeader, using RestingText, MeppText and QuantalContentText for the figures.
 * ReadMarkingKey accepts a key with or without the class-secret column, chosen by its first line.
 * It checks every row's numbers and drug and rejects a repeated student, so the rows it returns
 * all have distinct names.
 */
#include "marking_key.h"

#include "base/drug_table.h"
#include "classroom/csv_rows.h"
#include "files/small_text_file.h"
#include "text/csv_text.h"
#include "text/joined.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <type_traits>
#include <unordered_set>

namespace tav {

namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(text, end) : std::string("nan");
}

// The whole text must parse. For the integer seed, a negative or too-large number fails, since
// from_chars reports out-of-range; a floating value must also be finite.
template <typename T> bool ReadNumber(const std::string& text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool read = !text.empty() && ec == std::errc() && end == text.data() + text.size();
    if constexpr (std::is_floating_point_v<T>)
        return read && std::isfinite(value);
    return read;
}

Unexpected<FileError> Unreadable(const std::string& path, std::string message) {
    return Failed(FileFailure::NotRead, path, 0, std::move(message));
}

} // namespace

std::string RestingText(double mv) {
    return Fixed(mv, 2);
}

std::string MeppText(double mv) {
    return Fixed(mv, 3);
}

std::string QuantalContentText(double m) {
    return Fixed(m, 2);
}

// Only the student's name is quoted. The drug and the secret are written as they are, and the
// figures get 2, 3 and 2 decimals.
std::string KeyLine(const KeyRow& row) {
    return CsvField(row.student) + "," + std::to_string(row.seed) + "," + row.unknownDrug + "," +
           RestingText(row.restingMv) + "," + MeppText(row.meppMv) + "," +
           QuantalContentText(row.quantalContent) + "," + row.classSecret + "\n";
}

std::string FreshClassSecret() {
    std::random_device device;
    std::string secret;
    for (int i = 0; i < 4; ++i) {
        char word[9];
        // Each draw is padded to eight hex digits, so four draws always give 32 characters.
        std::snprintf(word, sizeof word, "%08x", static_cast<unsigned>(device()));
        secret += word;
    }
    return secret;
}

FileResultOf<std::vector<KeyRow>> ReadMarkingKey(const std::string& path) {
    // A key of many thousand students is larger than the small files a user writes by hand.
    constexpr size_t LargestKey = size_t{64} << 20;
    const SmallTextFile file = ReadSmallTextFile(path, LargestKey);
    if (!file.problem.empty())
        return Unreadable(path, "cannot read the marking key " + path + ": " + file.problem);
    const FileResultOf<std::vector<CsvRow>> csv = ReadCsvRows(file.text, "the marking key " + path);
    if (!csv)
        return Unexpected(csv.error());
    const std::vector<CsvRow>& rows = *csv;
    // The joined fields must equal a header exactly, so a heading with extra blanks or other case
    // is refused.
    const bool secret = !rows.empty() && Joined(rows[0].fields, ",") == MarkingKeyHeader;
    if (rows.empty() || (!secret && Joined(rows[0].fields, ",") != SecretlessKeyHeader))
        return Unreadable(path, "cannot read the marking key " + path + ": its first line is not " +
                                    std::string(MarkingKeyHeader));
    std::vector<KeyRow> key;
    std::unordered_set<std::string> students;
    for (size_t i = 1; i < rows.size(); ++i) {
        const CsvRow& r = rows[i];
        KeyRow row;
        // Every row must have the heading's column count.
        const size_t columns = secret ? 7 : 6;
        const bool read =
            r.fields.size() == columns && !r.fields[0].empty() &&
            ReadNumber(r.fields[1], row.seed) && (r.fields[2].empty() || DrugNamed(r.fields[2])) &&
            ReadNumber(r.fields[3], row.restingMv) && ReadNumber(r.fields[4], row.meppMv) &&
            ReadNumber(r.fields[5], row.quantalContent);
        if (!read)
            return Unreadable(path, "cannot read the marking key " + path + ", line " +
                                        std::to_string(r.line) + ": it is not a student's row");
        row.student = r.fields[0];
        row.unknownDrug = r.fields[2];
        if (secret)
            row.classSecret = r.fields[6];
        // Names are compared exactly here, so "Alice" and "alice" may both stand in a key.
        if (!students.insert(row.student).second)
            return Unreadable(path, "cannot read the marking key " + path + ", line " +
                                        std::to_string(r.line) + ": " + row.student +
                                        " has a row already");
        key.push_back(std::move(row));
    }
    return key;
}

} // namespace tav
