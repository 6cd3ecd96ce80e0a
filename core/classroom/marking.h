#pragma once

// Marking the students' answers against a class pack's marking key. With each student's records
// checked (RecordsChecker), every answer is held against what the program's own analysis gives
// for that student's verified records, within a small allowance for rounding, the truth of those
// records beside it; without, against the key's noise-free figures of the preparation, within the
// wide tolerances a measurement from noisy records allows.

#include "base/file_error.h"
#include "base/warning_sink.h"
#include "classroom/marking_key.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tav {

// Tolerances without the records: the resting potential in mV either way, the others as a
// fraction of the key's figure.
inline constexpr double RestingToleranceMv = 2.0;
inline constexpr double MeppTolerance = 0.10;
inline constexpr double QuantalContentTolerance = 0.25;

// Allowances against a student's own records: what rounding a figure the program shows leaves.
inline constexpr double OwnRestingAllowanceMv = 1.0;
inline constexpr double OwnFraction = 0.03;           // of the MEPP and the quantal content
inline constexpr double OwnSmallestAllowance = 0.006; // a figure rounded to two decimals
// An answer this many of the estimate's standard errors from the truth of the records is named.
inline constexpr double FarInStandardErrors = 3.0;

// The verdicts.
inline constexpr std::string_view VerdictOk = "ok";
inline constexpr std::string_view VerdictWrong = "wrong";
inline constexpr std::string_view VerdictMissing = "missing";
inline constexpr std::string_view VerdictNotTheirRecords = "not this student's records";

inline constexpr std::string_view VerdictsHeading =
    "student,quantity,answer,expected,allowance,truth,verdict,reason";

// What a student's own records, verified by replaying their preparation, give.
struct OwnFigures {
    int32_t records = 0;
    double restingMv = 0;             // the analysis's mean baseline
    std::optional<double> meppMv;     // the mean MEPP, when minis were found
    std::optional<double> m;          // the quantal content by `estimate`
    double mSe = 0;                   // its standard error
    std::string estimate;             // "direct", "failures" or "variance"
    std::optional<double> trueQuanta; // mean quanta the nerve stimulus released, from the replay
};

// Why the records handed in are not the ones the student's preparation makes.
struct NotTheirRecords {
    std::string reason; // "record 12 differs from what this student's preparation makes"
};

using RecordsCheck = Expected<OwnFigures, NotTheirRecords>;
using RecordsChecker = std::function<RecordsCheck(const KeyRow& student)>;

struct VerdictRow {
    std::string student;
    std::string quantity;
    std::string answer;          // as given, trimmed
    std::optional<double> value; // the answer as a number, when it reads as one
    std::string expected;
    std::string allowance;
    std::string truth;
    std::string_view verdict;
    std::string reason;
};

struct Marking {
    std::vector<VerdictRow> rows;         // per student of the key, per quantity
    std::vector<std::string> unmatched;   // answers' lines that name no student or quantity
    std::vector<std::string> notAnswered; // students of the key with no answer at all
    std::vector<std::pair<std::string, std::string>> notTheirs; // students, and why
    bool recordsChecked = false;
};

// Reads the key at `keyPath` and the answers at `answersPath` (CSV student,quantity,value) and
// marks every answer, the records checked by `checker` when it is given. Answers naming a student
// or quantity the key does not know, and repeated answers (the last one counts), are also told to
// `warn`. A failure, when a file cannot be read or is not what it should be, has the whole
// message as its reason.
[[nodiscard]] FileResultOf<Marking> MarkAnswers(const std::string& keyPath,
                                                const std::string& answersPath,
                                                const RecordsChecker& checker,
                                                const WarningSink& warn);

// The verdicts as CSV under VerdictsHeading; texts from the files have their control characters
// as escapes and are written so that no spreadsheet takes them for a formula.
[[nodiscard]] std::string VerdictsCsv(const Marking& marking);

} // namespace tav
