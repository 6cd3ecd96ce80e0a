/*
 * Summarises a Marking for the teacher, once as CSV rows and once as short text. Both pass the
 * verdict rows through Tallies, which groups them by quantity in first-seen order and counts each
 * verdict. It keeps the numeric answers, except those judged not the student's own records.
 * SpreadOf then gives the mean, sample standard deviation, range and median of those numbers. The
 * students whose records are not their own, the students without answers and the unmatched lines
 * follow the per-quantity figures, with their text escaped.
 */
#include "class_summary.h"

#include "text/csv_text.h"
#include "text/point_numbers.h"
#include "text/unsafe_characters.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace tav {

namespace {

// Counts of each verdict for one quantity; notTheirs also takes any verdict other than ok, wrong
// or missing.
struct QuantityTally {
    std::vector<double> values; // the answers that read as numbers
    int32_t ok = 0;
    int32_t wrong = 0;
    int32_t missing = 0;
    int32_t notTheirs = 0;
};

struct Spread {
    double mean = 0;
    double sd = 0;
    double min = 0;
    double median = 0;
    double max = 0;
};

// Takes the values by copy so it can sort them. The sd divides by n - 1 and is 0 for a single
// value; an empty list gives all zeros. Example: 1, 2, 4, 9 gives mean 4, median (2 + 4) / 2 = 3,
// sd sqrt(38 / 3) ≈ 3.559.
Spread SpreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const auto n = static_cast<double>(values.size());
    for (double v : values)
        s.mean += v / n;
    for (double v : values)
        s.sd += (v - s.mean) * (v - s.mean);
    s.sd = values.size() > 1 ? std::sqrt(s.sd / (n - 1)) : 0;
    s.min = values.front();
    s.max = values.back();
    const size_t mid = values.size() / 2;
    s.median = values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    return s;
}

// The quantities in the order the verdicts give them, each tallied.
std::vector<std::pair<std::string, QuantityTally>> Tallies(const Marking& marking) {
    std::vector<std::pair<std::string, QuantityTally>> tallies;
    for (const VerdictRow& v : marking.rows) {
        // A linear search keeps the quantities in the order they first appear in the rows.
        auto at = std::find_if(tallies.begin(), tallies.end(),
                               [&](const auto& t) { return t.first == v.quantity; });
        if (at == tallies.end())
            at = tallies.insert(tallies.end(), {v.quantity, {}});
        QuantityTally& t = at->second;
        if (v.verdict == VerdictOk)
            ++t.ok;
        else if (v.verdict == VerdictWrong)
            ++t.wrong;
        else if (v.verdict == VerdictMissing)
            ++t.missing;
        else
            ++t.notTheirs;
        // An answer judged not their records is counted but kept out of the spread.
        if (v.value && v.verdict != VerdictNotTheirRecords)
            t.values.push_back(*v.value);
    }
    return tallies;
}

// Unsafe characters are escaped before the field is quoted for CSV.
std::string Cell(const std::string& text) {
    return CsvField(text::EscapeUnsafeCharacters(text));
}

std::string Number(double value) {
    return PointFixed(value, 3);
}

// A row with only section, quantity, student and reason. Eleven commas after the student leave
// count through not_their_records empty, so the reason lands in the fourteenth column.
std::string Row(std::string_view section, const std::string& quantity, const std::string& student,
                const std::string& reason) {
    return std::string(section) + "," + quantity + "," + Cell(student) + ",,,,,,,,,,," +
           Cell(reason) + "\n";
}

} // namespace

std::string ClassSummaryCsv(const Marking& marking) {
    std::string out = std::string(ClassSummaryHeading) + "\n";
    for (const auto& [quantity, t] : Tallies(marking)) {
        const Spread s = SpreadOf(t.values);
        const bool numbers = !t.values.empty();
        // With no numeric answers the five statistics stay empty (four commas for five fields).
        // The count is still written, and the row ends with an empty reason.
        out += "distribution," + quantity + ",," + std::to_string(t.values.size()) + "," +
               (numbers ? Number(s.mean) + "," + Number(s.sd) + "," + Number(s.min) + "," +
                              Number(s.median) + "," + Number(s.max)
                        : std::string(",,,,")) +
               "," + std::to_string(t.ok) + "," + std::to_string(t.wrong) + "," +
               std::to_string(t.missing) + "," + std::to_string(t.notTheirs) + ",\n";
    }
    for (const auto& [student, why] : marking.notTheirs)
        out += Row("not their records", "", student, why);
    for (const std::string& student : marking.notAnswered)
        out += Row("missing", "", student, "no answers from this student");
    // A missing verdict with the no-answers reason is skipped, since that student already has a
    // row from notAnswered above.
    for (const VerdictRow& v : marking.rows)
        if (v.verdict == VerdictMissing && v.reason != "no answers from this student")
            out += Row("missing", v.quantity, v.student, v.reason);
    for (const std::string& line : marking.unmatched)
        out += Row("unmatched", "", "", line);
    return out;
}

std::string ClassSummaryText(const Marking& marking) {
    // A student stays true only while every one of their verdicts is ok; the map holds each
    // student once, ordered by name.
    std::map<std::string, bool> students;
    for (const VerdictRow& v : marking.rows) {
        auto [at, fresh] = students.emplace(v.student, true);
        at->second = at->second && v.verdict == VerdictOk;
    }
    const auto allOk =
        std::count_if(students.begin(), students.end(), [](const auto& s) { return s.second; });
    std::string out =
        std::to_string(students.size()) + " students marked, " + std::to_string(allOk) +
        " ok on every quantity; " +
        (marking.recordsChecked ? "each student's records checked" : "no records checked") + "\n";
    for (const auto& [quantity, t] : Tallies(marking)) {
        out += "  " + quantity + ": " + std::to_string(t.ok) + " ok, " + std::to_string(t.wrong) +
               " wrong, " + std::to_string(t.missing) + " missing";
        if (marking.recordsChecked)
            out += ", " + std::to_string(t.notTheirs) + " not their records";
        // The spread is shown only with at least two numbers, where the sd is not fixed at 0.
        if (t.values.size() > 1) {
            const Spread s = SpreadOf(t.values);
            out += "; answers " + Number(s.mean) + " +/- " + Number(s.sd) + " (" + Number(s.min) +
                   " to " + Number(s.max) + ")";
        }
        out += "\n";
    }
    for (const auto& [student, why] : marking.notTheirs)
        out += "  not " + text::EscapeUnsafeCharacters(student) +
               "'s records: " + text::EscapeUnsafeCharacters(why) + "\n";
    for (const std::string& student : marking.notAnswered)
        out += "  no answers from " + text::EscapeUnsafeCharacters(student) + "\n";
    for (const std::string& line : marking.unmatched)
        out += "  " + text::EscapeUnsafeCharacters(line) + "\n";
    return out;
}

} // namespace tav
