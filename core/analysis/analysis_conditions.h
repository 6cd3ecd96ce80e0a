#pragma once

// The conditions of a quantal analysis, as the heading of its exported table and printed page:
// the records analysed, the failure threshold and where it came from, the correction for
// non-linear summation, the mean MEPP, and the bath at the time of the analysis. A heading says
// what the figures below it were made from, never how the analysis went.

#include "analysis_run.h"

#include <string>
#include <vector>

namespace tav {

// One line each: "records analysed: 1 to 40 (40 records; 2 left out of the estimates, ...)",
// "failure threshold:
// 0.520 mV (from the data: ...)" or "(set by the user)", "correction for non-linear summation:
// on" or "off" (when on, and the resting potential was measured, "driving force: 84.0 mV
// (reversal ...); ... f = 0.75"), "mean MEPP: 2.345 mV (57 found)" or "none found", and "bath: "
// with the memo's lines (`bath`, as the drug and ion memo writes them) or "normal (no drugs, normal
// ions)".
[[nodiscard]] std::vector<std::string> AnalysisConditions(const AnalysisRequest& request,
                                                          const QuantalAnalysis& analysis,
                                                          const std::vector<std::string>& bath);

} // namespace tav
