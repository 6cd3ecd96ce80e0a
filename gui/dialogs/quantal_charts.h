#pragma once

// The analysis window's two plots, built with Qt Charts from an analysis: the amplitude
// histogram with the Poisson prediction over it, and the amplitudes against record number.

#include "experiment/quantal_analysis.h"

class QChart;

namespace tav {

// Bars of the records' amplitudes (records left out are not counted), bins a quarter of the mean
// miniature potential wide when there is one, and the counts a Poisson release of the direct
// estimate's m predicts for each bin, drawn as a line through the bins' centres.
void FillHistogramChart(QChart& chart, const QuantalAnalysis& analysis);

// Each record's amplitude against its number: responses, failures and records left out in
// three series, so a drug's wash-in and wash-out show as a time course.
void FillTimeCourseChart(QChart& chart, const QuantalAnalysis& analysis);

// The histogram's bin edges for `analysis` (at least two edges, at most 201).
[[nodiscard]] std::vector<double> HistogramEdges(const QuantalAnalysis& analysis);

} // namespace tav
