#pragma once

// The analysis window's two plots, built with Qt Charts from an analysis: the amplitude
// histogram with the Poisson prediction over it, and the amplitudes against record number.

#include "experiment/experiment_log.h"
#include "experiment/quantal_analysis.h"

class QChart;

namespace tav::gui::dialogs {

// Bars of the records' amplitudes (records left out are not counted), bins an eighth of the mean
// miniature potential wide when there is one, and the counts a Poisson release of the direct
// estimate's m predicts for each bin, drawn as a line through the bins' centres.
void FillHistogramChart(QChart& chart, const QuantalAnalysis& analysis);

// Each record's amplitude against its number: responses, failures and records left out in
// three series, so a drug's wash-in and wash-out show as a time course. Each change of the
// experiment log that falls within the records is a dashed line before the record it precedes.
void FillTimeCourseChart(QChart& chart, const QuantalAnalysis& analysis,
                         const std::vector<LogEntry>& changes = {});

} // namespace tav::gui::dialogs
