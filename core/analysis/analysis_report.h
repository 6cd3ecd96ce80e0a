#pragma once

// The quantal analysis written out: as a text table for a terminal, as CSV for a spreadsheet and
// as one JSON object for programs. Numbers use a point for decimals whatever the locale.

#include "quantal_analysis.h"

#include <string>
#include <vector>

namespace tav {

// One line per record, then the miniature potentials' mean, the threshold and the estimates
// with their formulas and notes.
[[nodiscard]] std::string AnalysisText(const QuantalAnalysis& analysis);

// `title` as a first comment row ("# title"), the per-record table, a blank row and the
// estimates.
[[nodiscard]] std::string AnalysisCsv(const QuantalAnalysis& analysis, const std::string& title);
// The same with `heading` as the first comment rows, one "# line" each (the title, then the
// analysis's conditions).
[[nodiscard]] std::string AnalysisCsv(const QuantalAnalysis& analysis,
                                      const std::vector<std::string>& heading);

// {"records": [{"record": 1, "epp_mV": ..., "failure": false, "disturbed": false,
// "minis_mV": [...]}, ...], "mepp_mean_mV": ..., "failure_threshold_mV": ..., "estimates":
// {"direct": {"m": ..., "se": ..., "formula": ...} or null, ..., "binomial": {"p": ..., "n": ...,
// "p_se": ..., "n_se": ..., "formula": ..., "reason": ...} or null}, "notes": [...]}; a variance
// estimate replaced by the binomial figures is {"m": null, "se": null, "reason": ...}. A number
// that is not finite is null.
[[nodiscard]] std::string AnalysisJson(const QuantalAnalysis& analysis);

// The estimates alone, one per line with formula and standard error, then the notes: what the
// analysis window shows as text.
[[nodiscard]] std::string EstimatesText(const QuantalAnalysis& analysis);

} // namespace tav
