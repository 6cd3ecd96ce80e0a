#pragma once

// Marking the students' answers against a class pack's marking key: each student's own figures,
// within the tolerances a measurement from noisy records allows.

#include "command_line.h"
#include "text_output.h"

#include <functional>
#include <string>

namespace tavsim {

// Tolerances: the resting potential in mV either way, the others as a fraction of the truth.
inline constexpr double RestingToleranceMv = 2.0;
inline constexpr double MeppTolerance = 0.10;
inline constexpr double QuantalContentTolerance = 0.25;

// Reads cl.markingKey and cl.answers (CSV student,quantity,value) and writes to `out`, as CSV
// student,quantity,answer,truth,verdict, one row per student of the key and quantity it holds,
// with verdict ok, wrong or missing. Answers naming a student or quantity the key does not know,
// and repeated answers (the last one counts), are told to `warn`. Throws FileError when a file
// cannot be read or is not what it should be.
void MarkAnswers(const CommandLine& cl, TextOutput& out,
                 const std::function<void(const std::string&)>& warn);

} // namespace tavsim
