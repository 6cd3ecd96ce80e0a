#pragma once

// Marking the students' answers against a class pack's marking key: each student's own figures,
// within the tolerances a measurement from noisy records allows.

#include "base/file_error.h"
#include "base/warning_sink.h"

#include <string>

namespace tav {

// Tolerances: the resting potential in mV either way, the others as a fraction of the truth.
inline constexpr double RestingToleranceMv = 2.0;
inline constexpr double MeppTolerance = 0.10;
inline constexpr double QuantalContentTolerance = 0.25;

// Reads the key at `keyPath` and the answers at `answersPath` (CSV student,quantity,value) and
// returns the verdicts as CSV student,quantity,answer,truth,verdict, one row per student of the
// key and quantity it holds, with verdict ok, wrong or missing; texts from the files have their
// control characters as escapes. Answers naming a student or quantity the key does not know, and
// repeated answers (the last one counts), are told to `warn`. A failure, when a file cannot be
// read or is not what it should be, has the whole message as its reason.
[[nodiscard]] FileResultOf<std::string>
MarkAnswers(const std::string& keyPath, const std::string& answersPath, const WarningSink& warn);

} // namespace tav
