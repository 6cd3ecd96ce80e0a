/*
 * Marks a class's answers file against its marking key. MarkAnswers reads the key, then
 * ReadAnswers parses the student,quantity,value CSV into a map keyed by the key's own spelling of
 * the student and by one of the quantity constants; lines naming neither are warned about and set
 * aside. For each key row the optional checker is asked once, and Verdict turns each quantity into
 * a VerdictRow. A failed check overrides the answer, a blank answer is missing, the drug is
 * matched by name, and a number is held against the key's tolerances or against the student's own
 * checked records. VerdictsCsv writes the rows out.
 */
#include "marking.h"

#include "base/drug_table.h"
#include "classroom/csv_rows.h"
#include "classroom/marking_key.h"
#include "files/small_text_file.h"
#include "text/csv_text.h"
#include "text/joined.h"
#include "text/name_match.h"
#include "text/text_case.h"
#include "text/text_trim.h"
#include "text/unsafe_characters.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tav {

namespace {

// The order here is the order of each student's verdict rows in the marking.
constexpr std::array<std::string_view, 4> Quantities = {UnknownDrugQuantity, RestingQuantity,
                                                        MeppQuantity, QuantalContentQuantity};

std::string Trim(std::string_view text) {
    return std::string(TrimBlanksAndTabs(text));
}

// A name or heading as compared: whatever its Unicode form, case or apostrophes.
std::string Folded(std::string_view text) {
    return text::NameForMatching(Trim(text));
}

// Given with FoldedHeading to CsvSeparatorFor, whose result is the separator the answers file is
// split by and the one rejoined into unquoted values.
constexpr std::string_view AnswersHeading = "student,quantity,value";

std::string FoldedHeading(std::string_view text) {
    return Folded(text);
}

// Returns the constant's own view, not the caller's text, so the map keys built from it outlive
// the file's text. Case is ignored after trimming, so " Resting_MV " gives resting_mV.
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
    // Only a sign at the very start is replaced; its three bytes become one ASCII minus.
    if (const size_t minus = text.find("\xE2\x88\x92"); minus == 0)
        text.replace(0, 3, "-");
    // The unit is cut only when something is left before it, so a bare "mV" is not emptied into a
    // number. Quantal content has no unit, so nothing is cut from it.
    if (!unit.empty() && text.size() > unit.size() &&
        EqualIgnoringCase(std::string_view(text).substr(text.size() - unit.size()), unit))
        text = Trim(std::string_view(text).substr(0, text.size() - unit.size()));
    // Example: "−84,2 mV" becomes "-84,2" and then "-84.2". A comma is taken as the decimal point
    // only when it is the sole comma and there is no point, so "1,234.5" stays as it is and fails
    // below.
    if (text.find('.') == std::string::npos && std::count(text.begin(), text.end(), ',') == 1)
        text[text.find(',')] = '.';
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "84.2x" leaves characters after the parse and fails, and
    // "inf" or "nan" parse but fail the finiteness test.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool DrugMatches(std::string_view answer, std::string_view truth) {
    // A truth that names no known drug matches no answer at all.
    const std::optional<Drug> drug = DrugNamed(truth);
    if (!drug)
        return false;
    const DrugRow& row = RowOf(*drug);
    const std::string given = Trim(answer);
    // Any of the drug's three names in the table is accepted, case ignored.
    return EqualIgnoringCase(given, row.commandName) || EqualIgnoringCase(given, row.menuCaption) ||
           EqualIgnoringCase(given, row.dialogName);
}

std::string Fixed(double value, int decimals) {
    char text[64];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // A value whose fixed form does not fit in 64 characters is written as "nan".
    return ec == std::errc() ? std::string(text, end) : std::string("nan");
}

// What a numerical answer is held against.
struct Target {
    double expected = 0;
    double allowance = 0;
    int decimals = 2;            // of the figures shown
    std::optional<double> truth; // of the same records (the preparation's, unchecked)
    int truthDecimals = 2;
    std::string truthNote; // the estimate's standard error, when there is one
    double far = 0;        // an answer this far from the truth is named; 0: never
};

std::string_view UnitOf(std::string_view quantity) {
    // Only quantal content has no unit; every other quantity is in mV.
    return quantity == QuantalContentQuantity ? "" : "mV";
}

// The key's figures: the preparation's, noise-free, with the wide tolerances of a measurement
// nobody checked.
Target KeyTarget(const KeyRow& row, std::string_view quantity) {
    // The allowances are absolute for the resting potential and relative for the others. Example:
    // a resting of -80 allows -78 to -82, a MEPP of 0.5 allows 0.05, and a quantal content of 40
    // allows 10. Since truth equals expected and far stays 0, no answer is ever named far from the
    // truth.
    Target t;
    if (quantity == RestingQuantity) {
        t.expected = row.restingMv;
        t.allowance = RestingToleranceMv;
    } else if (quantity == MeppQuantity) {
        t.expected = row.meppMv;
        t.allowance = MeppTolerance * std::fabs(row.meppMv);
        t.decimals = 3;
    } else {
        t.expected = row.quantalContent;
        t.allowance = QuantalContentTolerance * std::fabs(row.quantalContent);
    }
    t.truth = t.expected;
    t.truthDecimals = t.decimals;
    return t;
}

double OwnAllowance(double expected) {
    // Example: an expected 0.1 gives 3% = 0.003, raised to 0.006; an expected 50 gives 1.5.
    return std::max(OwnFraction * std::fabs(expected), OwnSmallestAllowance);
}

// The student's own records' figures, within what rounding leaves; none when the analysis could
// not give the figure.
std::optional<Target> OwnTarget(const KeyRow& row, const OwnFigures& own,
                                std::string_view quantity) {
    // The resting potential always has a figure. The MEPP and the quantal content are absent when
    // the analysis found none, and the caller then marks the answer wrong.
    Target t;
    if (quantity == RestingQuantity) {
        t.expected = own.restingMv;
        t.allowance = OwnRestingAllowanceMv;
        t.truth = row.restingMv;
        return t;
    }
    t.decimals = 3;
    t.truthDecimals = 3;
    if (quantity == MeppQuantity) {
        if (!own.meppMv)
            return std::nullopt;
        t.expected = *own.meppMv;
        t.allowance = OwnAllowance(t.expected);
        t.truth = row.meppMv;
        return t;
    }
    if (!own.m)
        return std::nullopt;
    t.expected = *own.m;
    t.allowance = OwnAllowance(t.expected);
    // The truth is the mean quanta from the replay; it stays empty when the replay gave none, and
    // then no far test is made.
    t.truth = own.trueQuanta;
    // Example: a standard error of 2 names any answer more than 6 from the true quanta, whatever
    // its verdict.
    if (own.mSe > 0) {
        t.truthNote = "the " + own.estimate + " estimate's standard error is " + Fixed(own.mSe, 3);
        t.far = FarInStandardErrors * own.mSe;
    }
    return t;
}

// The verdict rests only on the distance from expected. The note on truth and the missing-check
// note are added to the reason on their own, so an ok answer can still carry "far from the truth".
VerdictRow Judged(VerdictRow v, const std::optional<double>& value, const Target& t, bool checked) {
    v.expected = Fixed(t.expected, t.decimals);
    v.allowance = Fixed(t.allowance, t.decimals);
    if (t.truth)
        v.truth = Fixed(*t.truth, t.truthDecimals);
    // The figures are rounded: a hair of slack keeps an answer at the very edge ok.
    constexpr double slack = 1e-9;
    std::vector<std::string> why;
    if (!value) {
        v.verdict = VerdictWrong;
        why.emplace_back("not a number");
    } else if (std::fabs(*value - t.expected) <= t.allowance + slack) {
        v.verdict = VerdictOk;
    } else {
        v.verdict = VerdictWrong;
        why.push_back("off by " + Fixed(std::fabs(*value - t.expected), t.decimals));
    }
    if (value && t.truth && t.far > 0 && std::fabs(*value - *t.truth) > t.far)
        why.emplace_back("far from the truth of these records");
    if (!t.truthNote.empty())
        why.push_back(t.truthNote);
    if (!checked)
        why.emplace_back("no records checked");
    v.reason = Joined(why, "; ");
    return v;
}

// The drug has no allowance or number; expected and truth are both the key's drug name.
VerdictRow JudgedDrug(VerdictRow v, const KeyRow& row, bool checked) {
    v.expected = row.unknownDrug;
    v.truth = row.unknownDrug;
    const bool ok = DrugMatches(v.answer, row.unknownDrug);
    v.verdict = ok ? VerdictOk : VerdictWrong;
    std::vector<std::string> why;
    if (!ok)
        why.emplace_back("another drug");
    if (!checked)
        why.emplace_back("no records checked");
    v.reason = Joined(why, "; ");
    return v;
}

// The verdict on one quantity of one student: `check` is the records' check, none when no
// records are checked.
VerdictRow Verdict(const KeyRow& row, std::string_view quantity,
                   const std::optional<std::string>& answer, const RecordsCheck* check,
                   bool answeredAny) {
    // The cases are tried in order: a check that failed marks every quantity of the student "not
    // this student's records", even a blank one; then a blank answer is missing; then the drug;
    // then the number.
    VerdictRow v;
    v.student = row.student;
    v.quantity = std::string(quantity);
    v.answer = answer ? Trim(*answer) : "";
    if (check != nullptr && !check->has_value()) {
        v.verdict = VerdictNotTheirRecords;
        v.reason = check->error().reason;
        return v;
    }
    const bool checked = check != nullptr;
    if (v.answer.empty()) {
        v.verdict = VerdictMissing;
        v.reason = answeredAny ? "no answer" : "no answers from this student";
        return v;
    }
    if (quantity == UnknownDrugQuantity)
        return JudgedDrug(std::move(v), row, checked);
    const std::optional<double> value = AnswerNumber(v.answer, UnitOf(quantity));
    v.value = value;
    // Without a checker the key's figures are used, and the reason says no records were checked.
    if (!checked)
        return Judged(std::move(v), value, KeyTarget(row, quantity), false);
    // With a passed check the student's own analysed figures replace the key's. When they lack
    // this quantity, the answer is wrong whatever it says, and value is still kept.
    const std::optional<Target> own = OwnTarget(row, **check, quantity);
    if (!own) {
        v.verdict = VerdictWrong;
        v.reason = "the analysis of this student's records gives no " + v.quantity;
        return v;
    }
    return Judged(std::move(v), value, *own, true);
}

using Answers = std::map<std::pair<std::string, std::string_view>, std::string>;

// The largest answers file read for a key of `students` rows: room for a page of notes, and
// for every student's answers many times over, so that any class that has a key can be marked.
size_t LargestAnswers(size_t students) {
    // Example: a key of 30 students allows 1 MiB plus 120 KiB.
    constexpr size_t Base = size_t{1} << 20;
    constexpr size_t PerStudent = size_t{4} << 10;
    return Base + students * PerStudent;
}

// The key's rows by student, exactly and folded, for finding an answer's student at once.
struct KeyIndex {
    // The exact map keeps every distinct name. The folded map keeps the first row of each folded
    // name, because emplace does not overwrite.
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

struct ReadAnswersOutcome {
    Answers answers;
    std::vector<std::string> unmatched; // why each line naming no student or quantity was left
};

FileResultOf<ReadAnswersOutcome>
ReadAnswers(const std::string& path, const std::vector<KeyRow>& key, const WarningSink& warn) {
    // The size limit grows with the key, so a file past it is refused before any parsing.
    const SmallTextFile file = ReadSmallTextFile(path, LargestAnswers(key.size()));
    if (!file.problem.empty())
        return Unreadable(path, "cannot read the answers " + path + ": " + file.problem);
    const char separator = CsvSeparatorFor(file.text, AnswersHeading, FoldedHeading);
    const FileResultOf<std::vector<CsvRow>> csv =
        ReadCsvRows(file.text, "the answers " + path, separator);
    if (!csv)
        return Unexpected(csv.error());
    const std::vector<CsvRow>& rows = *csv;
    // The heading is compared folded, so case and surrounding blanks do not matter; it must have
    // exactly three fields.
    if (rows.empty() || rows[0].fields.size() != 3 || Folded(rows[0].fields[0]) != "student" ||
        Folded(rows[0].fields[1]) != "quantity" || Folded(rows[0].fields[2]) != "value")
        return Unreadable(path, "cannot read the answers " + path +
                                    ": its first line is not student,quantity,value");
    const KeyIndex index(key);
    ReadAnswersOutcome outcome;
    for (size_t i = 1; i < rows.size(); ++i) {
        const CsvRow& r = rows[i];
        const std::string where = path + ", line " + std::to_string(r.line);
        // A line with fewer than three fields fails the whole file. A line that names an unknown
        // student or quantity is only set aside.
        if (r.fields.size() < 3)
            return Unreadable(path, "cannot read the answers " + where +
                                        ": it is not student,quantity,value");
        // A value with a separator that was not quoted ("3,4-diaminopyridine", "84,2") is kept
        // whole.
        std::string value = r.fields[2];
        // Example: "S1,unknown_drug,3,4-diaminopyridine" splits into four fields, and the value is
        // rebuilt as "3,4-diaminopyridine".
        for (size_t f = 3; f < r.fields.size(); ++f)
            value += std::string(1, separator) + r.fields[f];
        const std::string student = Trim(r.fields[0]);
        const std::optional<size_t> row = index.Find(student);
        const auto known = row ? key.begin() + static_cast<std::ptrdiff_t>(*row) : key.end();
        const std::optional<std::string_view> quantity = QuantityNamed(r.fields[1]);
        // The student is checked before the quantity, so a line with both wrong is reported for
        // the student.
        if (known == key.end() || !quantity) {
            const std::string why =
                where + ": " +
                (known == key.end() ? "no student " + student + " in the key"
                                    : "no quantity " + Trim(r.fields[1]) + " in the key") +
                ", not marked";
            Warn(warn, why);
            outcome.unmatched.push_back(why);
            continue;
        }
        // Keyed by the key's spelling, so "alice" and "Alice" land on the same entry and the later
        // line replaces the earlier.
        const auto [at, fresh] =
            outcome.answers.insert_or_assign({known->student, *quantity}, value);
        if (!fresh)
            Warn(warn, where + ": a second answer for " + known->student + "'s " +
                           std::string(*quantity) + "; this one is marked");
    }
    return outcome;
}

} // namespace

FileResultOf<Marking> MarkAnswers(const std::string& keyPath, const std::string& answersPath,
                                  const RecordsChecker& checker, const WarningSink& warn) {
    // The key is read first, because ReadAnswers needs its rows both to size the file limit and to
    // find students.
    const FileResultOf<std::vector<KeyRow>> read = ReadMarkingKey(keyPath);
    if (!read)
        return Unexpected(read.error());
    const std::vector<KeyRow>& key = *read;
    FileResultOf<ReadAnswersOutcome> given = ReadAnswers(answersPath, key, warn);
    if (!given)
        return Unexpected(given.error());
    const Answers& answers = given->answers;
    Marking marking;
    marking.unmatched = std::move(given->unmatched);
    // Each student's check runs once, and its result serves all of that student's quantities.
    marking.recordsChecked = static_cast<bool>(checker);
    for (const KeyRow& row : key) {
        const std::optional<RecordsCheck> check =
            checker ? std::optional<RecordsCheck>(checker(row)) : std::nullopt;
        // An empty string_view sorts before every quantity, so lower_bound finds this student's
        // first entry whatever quantity it holds.
        const auto first = answers.lower_bound({row.student, std::string_view()});
        const bool answeredAny = first != answers.end() && first->first.first == row.student;
        if (!answeredAny)
            marking.notAnswered.push_back(row.student);
        if (check && !check->has_value())
            marking.notTheirs.push_back({row.student, check->error().reason});
        for (std::string_view quantity : Quantities) {
            // For a student without a hidden drug, an unknown_drug answer gets no row and is not
            // counted as unmatched.
            if (quantity == UnknownDrugQuantity && row.unknownDrug.empty())
                continue; // the scenario hid no drug
            const auto found = answers.find({row.student, quantity});
            const std::optional<std::string> answer =
                found == answers.end() ? std::nullopt : std::optional(found->second);
            marking.rows.push_back(
                Verdict(row, quantity, answer, check ? &*check : nullptr, answeredAny));
        }
    }
    return marking;
}

std::string VerdictsCsv(const Marking& marking) {
    // Texts from the files reach a terminal too: their control characters as escapes.
    const auto cell = [](const std::string& text) {
        return CsvField(text::EscapeUnsafeCharacters(text));
    };
    // The heading is written first, then one line per row in marking.rows order, that is per key
    // student and per quantity.
    std::string out = std::string(VerdictsHeading) + "\n";
    for (const VerdictRow& v : marking.rows)
        out += cell(v.student) + "," + v.quantity + "," + cell(v.answer) + "," + cell(v.expected) +
               "," + v.allowance + "," + cell(v.truth) + "," + std::string(v.verdict) + "," +
               cell(v.reason) + "\n";
    return out;
}

} // namespace tav
