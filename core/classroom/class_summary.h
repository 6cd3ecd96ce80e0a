#pragma once

// The class at a glance, for the teacher: each quantity's answers across the class (how many,
// their mean, spread and range, and the verdicts), the students whose records are not their own,
// the students and answers missing, and the answers that named no student.

#include "classroom/marking.h"

#include <string>

namespace tav {

inline constexpr std::string_view ClassSummaryHeading =
    "section,quantity,student,count,mean,sd,min,median,max,ok,wrong,missing,not_their_records,"
    "reason";

// The summary as CSV under ClassSummaryHeading: a "distribution" row per quantity, then a row
// per student whose records are not their own ("not their records"), per student without any
// answer and per answer missing ("missing"), and per answer naming no student ("unmatched").
[[nodiscard]] std::string ClassSummaryCsv(const Marking& marking);

// A few lines of text saying the same.
[[nodiscard]] std::string ClassSummaryText(const Marking& marking);

} // namespace tav
