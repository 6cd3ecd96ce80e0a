#pragma once

// The analysis window's two plots, built with Qt Charts from an analysis: the amplitude
// histogram with the Poisson prediction over it, and the amplitudes against record number.

#include "analysis/quantal_analysis.h"
#include "experiment/experiment_log.h"

#include <cstddef>
#include <vector>

class QChart;

namespace tav::gui::dialogs {

// Bars of the records' amplitudes (records left out are not counted), bins an eighth of the mean
// miniature potential wide when there is one, and the records a Poisson release of the direct
// estimate's m predicts in each bin, drawn as steps over the bars.
void FillHistogramChart(QChart& chart, const QuantalAnalysis& analysis);

// What the histogram draws, worked out without the chart (the Poisson prediction at a large m
// takes a while, so the analysis window has it made beside the analysis).
struct HistogramData {
    std::vector<double> edges;     // of the bins: at least two, at most 201
    std::vector<double> counts;    // records per bin
    std::vector<double> predicted; // records expected per bin; empty: none
};
[[nodiscard]] HistogramData MakeHistogram(const QuantalAnalysis& analysis);
void FillHistogramChart(QChart& chart, const QuantalAnalysis& analysis, const HistogramData& h);

// The spacing of an axis's ticks for about `span` between them: 1, 2, 2.5 or 5 times a power
// of ten, at least `span`.
[[nodiscard]] double RoundStep(double span);

// Each record's amplitude against its number: responses, failures and records left out in
// three series, so a drug's wash-in and wash-out show as a time course. Each change of the
// experiment log that falls within the records is a dashed line before the record it precedes.
// Where there are more records than the chart's `widthPixels`, the points drawn are thinned to
// those of ThinnedRecords.
void FillTimeCourseChart(QChart& chart, const QuantalAnalysis& analysis,
                         const std::vector<LogEntry>& changes = {}, int widthPixels = 1000);

// The records (indices into analysis.records) to draw on a chart `widthPixels` wide: every record
// with a finite amplitude when they fit; otherwise the records fall into as many runs as there
// are pixel columns, and each run gives, for each kind of point (response, failure, left out),
// its lowest and highest record, so that every record lies within what is drawn at its column.
[[nodiscard]] std::vector<size_t> ThinnedRecords(const QuantalAnalysis& analysis, int widthPixels);

} // namespace tav::gui::dialogs
