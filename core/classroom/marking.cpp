#include "marking.h"

#include "classroom/csv_rows.h"
#include "classroom/marking_key.h"
#include "experiment/drug_table.h"
#include "files/small_text_file.h"
#include "text/csv_text.h"
#include "text/name_match.h"
#include "text/text_case.h"
#include "text/text_trim.h"
#include "text/unsafe_characters.h"

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

namespace tav {

namespace {

constexpr std::array<std::string_view, 4> Quantities = {UnknownDrugQuantity, RestingQuantity,
                                                        MeppQuantity, QuantalContentQuantity};

std::string Trim(std::string_view text) {
    return std::string(TrimBlanksAndTabs(text));
}

// A name or heading as compared: whatever its Unicode form, case or apostrophes.
std::string Folded(std::string_view text) {
    return text::NameForMatching(Trim(text));
}

constexpr std::string_view AnswersHeading = "student,quantity,value";

std::string FoldedHeading(std::string_view text) {
    return Folded(text);
}

std::optional<std::string_view> QuantityNamed(std::string_view name) {
    for (std::string_view q : Quantities)
        if (EqualIgnoringCase(q, Trim(name)))
            return q;
    return std::nullopt;
}

// A number as a student may write it: a decimal point or comma, a typographic minus sign, a
// unit after it ("mV"); nothing else around it.
std::optional<double> AnswerNumber(std::string_view answer, std::string_view unit) {
    std::string text = Trim(answer);
    if (const size_t minus = text.find("\xE2\x88\x92"); minus == 0)
        text.replace(0, 3, "-");
    if (!unit.empty() && text.size() > unit.size() &&
        EqualIgnoringCase(std::string_view(text).substr(text.size() - unit.size()), unit))
        text = Trim(std::string_view(text).substr(0, text.size() - unit.size()));
    if (text.find('.') == std::string::npos && std::count(text.begin(), text.end(), ',') == 1)
        text[text.find(',')] = '.';
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool DrugMatches(std::string_view answer, std::string_view truth) {
    const std::optional<Drug> drug = DrugNamed(truth);
    if (!drug)
        return false;
    const DrugRow& row = RowOf(*drug);
    const std::string given = Trim(answer);
    return EqualIgnoringCase(given, row.commandName) || EqualIgnoringCase(given, row.menuCaption) ||
           EqualIgnoringCase(given, row.dialogName);
}

bool Within(double answer, double truth, std::string_view quantity) {
    // The key holds rounded figures: a hair of slack keeps an answer at the very edge ok.
    constexpr double slack = 1e-9;
    const double off = std::fabs(answer - truth);
    if (quantity == RestingQuantity)
        return off <= RestingToleranceMv + slack;
    const double tolerance = quantity == MeppQuantity ? MeppTolerance : QuantalContentTolerance;
    return off <= tolerance * std::fabs(truth) + slack;
}

std::string Truth(const KeyRow& row, std::string_view quantity) {
    if (quantity == UnknownDrugQuantity)
        return row.unknownDrug;
    if (quantity == RestingQuantity)
        return RestingText(row.restingMv);
    if (quantity == MeppQuantity)
        return MeppText(row.meppMv);
    return QuantalContentText(row.quantalContent);
}

std::string_view Verdict(const KeyRow& row, std::string_view quantity,
                         const std::optional<std::string>& answer) {
    if (!answer || Trim(*answer).empty())
        return "missing";
    if (quantity == UnknownDrugQuantity)
        return DrugMatches(*answer, row.unknownDrug) ? "ok" : "wrong";
    const std::optional<double> value =
        AnswerNumber(*answer, quantity == QuantalContentQuantity ? "" : "mV");
    const double truth = quantity == RestingQuantity ? row.restingMv
                         : quantity == MeppQuantity  ? row.meppMv
                                                     : row.quantalContent;
    return value && Within(*value, truth, quantity) ? "ok" : "wrong";
}

using Answers = std::map<std::pair<std::string, std::string_view>, std::string>;

// The largest answers file read for a key of `students` rows: room for a page of notes, and
// for every student's answers many times over, so that any class that has a key can be marked.
size_t LargestAnswers(size_t students) {
    constexpr size_t Base = size_t{1} << 20;
    constexpr size_t PerStudent = size_t{4} << 10;
    return Base + students * PerStudent;
}

// The key's rows by student, exactly and folded, for finding an answer's student at once.
struct KeyIndex {
    explicit KeyIndex(const std::vector<KeyRow>& key) {
        for (size_t i = 0; i < key.size(); ++i) {
            exact.emplace(key[i].student, i);
            folded.emplace(Folded(key[i].student), i);
        }
    }
    // The row of `student`, matched exactly, or else in any case; none when the key has none.
    [[nodiscard]] std::optional<size_t> Find(const std::string& student) const {
        if (const auto at = exact.find(student); at != exact.end())
            return at->second;
        if (const auto at = folded.find(Folded(student)); at != folded.end())
            return at->second;
        return std::nullopt;
    }
    std::unordered_map<std::string, size_t> exact;
    std::unordered_map<std::string, size_t> folded; // the first row of each folded name
};

Unexpected<FileError> Unreadable(const std::string& path, std::string message) {
    return Failed(FileFailure::NotRead, path, 0, std::move(message));
}

FileResultOf<Answers> ReadAnswers(const std::string& path, const std::vector<KeyRow>& key,
                                  const WarningSink& warn) {
    const SmallTextFile file = ReadSmallTextFile(path, LargestAnswers(key.size()));
    if (!file.problem.empty())
        return Unreadable(path, "cannot read the answers " + path + ": " + file.problem);
    const char separator = CsvSeparatorFor(file.text, AnswersHeading, FoldedHeading);
    const FileResultOf<std::vector<CsvRow>> csv =
        ReadCsvRows(file.text, "the answers " + path, separator);
    if (!csv)
        return Unexpected(csv.error());
    const std::vector<CsvRow>& rows = *csv;
    if (rows.empty() || rows[0].fields.size() != 3 || Folded(rows[0].fields[0]) != "student" ||
        Folded(rows[0].fields[1]) != "quantity" || Folded(rows[0].fields[2]) != "value")
        return Unreadable(path, "cannot read the answers " + path +
                                    ": its first line is not student,quantity,value");
    const KeyIndex index(key);
    Answers answers;
    for (size_t i = 1; i < rows.size(); ++i) {
        const CsvRow& r = rows[i];
        const std::string where = path + ", line " + std::to_string(r.line);
        if (r.fields.size() < 3)
            return Unreadable(path, "cannot read the answers " + where +
                                        ": it is not student,quantity,value");
        // A value with a separator that was not quoted ("3,4-diaminopyridine", "84,2") is kept
        // whole.
        std::string value = r.fields[2];
        for (size_t f = 3; f < r.fields.size(); ++f)
            value += std::string(1, separator) + r.fields[f];
        const std::string student = Trim(r.fields[0]);
        const std::optional<size_t> row = index.Find(student);
        const auto known = row ? key.begin() + static_cast<std::ptrdiff_t>(*row) : key.end();
        const std::optional<std::string_view> quantity = QuantityNamed(r.fields[1]);
        if (known == key.end() || !quantity) {
            Warn(warn,
                 where + ": " +
                     (known == key.end() ? "no student " + student + " in the key"
                                         : "no quantity " + Trim(r.fields[1]) + " in the key") +
                     ", not marked");
            continue;
        }
        const auto [at, fresh] = answers.insert_or_assign({known->student, *quantity}, value);
        if (!fresh)
            Warn(warn, where + ": a second answer for " + known->student + "'s " +
                           std::string(*quantity) + "; this one is marked");
    }
    return answers;
}

} // namespace

FileResultOf<std::string> MarkAnswers(const std::string& keyPath, const std::string& answersPath,
                                      const WarningSink& warn) {
    const FileResultOf<std::vector<KeyRow>> read = ReadMarkingKey(keyPath);
    if (!read)
        return Unexpected(read.error());
    const std::vector<KeyRow>& key = *read;
    const FileResultOf<Answers> given = ReadAnswers(answersPath, key, warn);
    if (!given)
        return Unexpected(given.error());
    const Answers& answers = *given;
    std::string out = "student,quantity,answer,truth,verdict\n";
    for (const KeyRow& row : key)
        for (std::string_view quantity : Quantities) {
            if (quantity == UnknownDrugQuantity && row.unknownDrug.empty())
                continue; // the scenario hid no drug
            const auto found = answers.find({row.student, quantity});
            const std::optional<std::string> answer =
                found == answers.end() ? std::nullopt : std::optional(found->second);
            // Texts from the files reach a terminal too: their control characters as escapes.
            out += CsvField(text::EscapeUnsafeCharacters(row.student)) + "," +
                   std::string(quantity) + "," +
                   CsvField(text::EscapeUnsafeCharacters(answer ? Trim(*answer) : "")) + "," +
                   Truth(row, quantity) + "," + std::string(Verdict(row, quantity, answer)) + "\n";
        }
    return out;
}

} // namespace tav
