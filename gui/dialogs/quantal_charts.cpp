/*
 * Turns a finished quantal analysis into the two Qt Charts plots and the data behind them.
 * MakeHistogram picks bin edges from the used amplitudes (records not left out, with a finite
 * amplitude), counts them, and adds a Poisson prediction when the direct estimate was made;
 * FillHistogramChart then draws both as steps. FillTimeCourseChart plots only the records
 * ThinnedRecords picks, in three series by kind, and adds the log's changes as dashed lines. Each
 * fill first empties the chart with Reset, then builds its axes through AddAxis before attaching
 * series, so the same chart can be refilled any number of times.
 */
#include "quantal_charts.h"

#include <QAreaSeries>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>

namespace tav::gui::dialogs {

namespace {

// With the width floor in HistogramEdges, this caps the histogram at 200 bins, so 201 edges.
constexpr int MaxBins = 200;
constexpr int TargetTicks = 5; // about this many labelled ticks along an axis

// The amplitudes the histogram counts: records not left out (disturbed) whose amplitude is finite;
// failures are included.
std::vector<double> UsedAmplitudes(const QuantalAnalysis& a) {
    std::vector<double> v;
    for (const RecordMeasurement& r : a.records)
        if (!r.disturbed && std::isfinite(r.eppMv))
            v.push_back(r.eppMv);
    return v;
}

} // namespace

double RoundStep(double span) {
    // A zero, negative, NaN or infinite span falls back to a step of 1.
    if (!(span > 0) || !std::isfinite(span))
        return 1;
    // Example: span 3.2 gives power 1, and the first factor not below it is 5, so the step is 5;
    // span 7 passes every factor and gets 10.
    const double power = std::pow(10.0, std::floor(std::log10(span)));
    for (const double factor : {1.0, 2.0, 2.5, 5.0})
        if (span <= factor * power * 1.0000001)
            return factor * power;
    return 10 * power;
}

namespace {

void Reset(QChart& chart, const QString& title) {
    // Series and axes are removed so a refill starts from an empty chart rather than adding to the
    // old plot.
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes())
        chart.removeAxis(axis);
    chart.setTitle(title);
    chart.legend()->setAlignment(Qt::AlignBottom);
}

QValueAxis* AddAxis(QChart& chart, Qt::Alignment side, const QString& title, double low,
                    double high) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    // An empty or inverted range is widened to one unit, so the axis and the step below have a
    // positive span.
    high = high > low ? high : low + 1;
    axis->setRange(low, high);
    // Ticks at round values from zero, whatever the range.
    const double step = RoundStep((high - low) / TargetTicks);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    // Example: a range of 0 to 20 gives a span of 4 and a step of 5, labelled with no decimals; a
    // step of 0.2 gets one decimal and 0.05 two.
    axis->setLabelFormat(step >= 1 ? "%.0f" : step >= 0.1 ? "%.1f" : "%.2f");
    chart.addAxis(axis, side);
    return axis;
}

void Attach(QChart& chart, QAbstractSeries* series, QValueAxis* x, QValueAxis* y) {
    // The series is added to the chart before its axes are attached, since Qt attaches only an
    // axis and a series that already belong to the same chart.
    chart.addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// A dashed line half a record before each change's record, within the records shown; the first
// carries the legend's entry and every line names its change.
void AddChangeMarks(QChart& chart, const std::vector<LogEntry>& changes, int32_t first,
                    int32_t last, QValueAxis* x, QValueAxis* y) {
    bool named = false;
    for (const LogEntry& change : changes) {
        // A change at the first record shown or earlier has no record before it in range, so only
        // changes after the first and up to the last are marked.
        if (change.record <= first || change.record > last)
            continue;
        auto* mark = new QLineSeries;
        mark->setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
        // The line spans the y axis's range as already set, so the y axis must be final before
        // this is called.
        mark->append(change.record - 0.5, y->min());
        mark->append(change.record - 0.5, y->max());
        mark->setName(QString::fromStdString(change.text));
        Attach(chart, mark, x, y);
        // Each line keeps its change's text as its series name, while its legend marker is
        // relabelled and hidden after the first, so the legend has one entry for all changes.
        const QList<QLegendMarker*> markers = chart.legend()->markers(mark);
        if (!markers.isEmpty()) {
            markers.front()->setVisible(!named);
            markers.front()->setLabel("changes in the log");
        }
        named = true;
    }
}

// The histogram's bin edges for `a` (at least two edges, at most 201).
std::vector<double> HistogramEdges(const QuantalAnalysis& a) {
    const std::vector<double> v = UsedAmplitudes(a);
    const double quantum = a.meppCount > 0 ? a.meppMeanMv : 0.0;
    double low = v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
    double high = v.empty() ? 1.0 : *std::max_element(v.begin(), v.end());
    // With miniature potentials measured, bins are an eighth of their mean; otherwise a twentieth
    // of the amplitude range; when that is zero or not finite (all amplitudes equal), 0.1 mV.
    double width = quantum > 0 ? quantum / 8 : (high - low) / 20;
    if (!(width > 0))
        width = 0.1;
    // The low end reaches at least two bins below zero, so failures near zero lie inside the
    // histogram; the high end is at least one bin above the low.
    low = std::min(low, -width * 2);
    high = std::max(high, low + width);
    // Widens the bins when the range would need more than MaxBins of them.
    width = std::max(width, (high - low) / MaxBins);
    std::vector<double> edges;
    // Example: a mean miniature of 0.4 mV gives 0.05 mV bins; amplitudes from 0.1 to 2.0 mV give
    // low -0.1, and edges run from about -0.1 in steps of 0.05 until the first beyond 2.0, about
    // 44 edges. Starting at a multiple of the width aligns the edges to zero; the first edge is at
    // most low, so never above high, hence at least two edges.
    for (double e = std::floor(low / width) * width; edges.size() < MaxBins + 1; e += width) {
        edges.push_back(e);
        if (e > high)
            break;
    }
    return edges;
}

// Kind of point a record is drawn as: 0 response, 1 failure, 2 left out.
size_t KindOf(const RecordMeasurement& r) {
    // Left out is checked first, so a disturbed failure counts as left out; the numbers index the
    // arrays in ThinnedRecords.
    return r.disturbed ? 2 : r.failure ? 1 : 0;
}

} // namespace

std::vector<size_t> ThinnedRecords(const QuantalAnalysis& a, int widthPixels) {
    std::vector<size_t> shown;
    const size_t n = a.records.size();
    // A width of zero or less is treated as one column.
    const size_t columns = static_cast<size_t>(std::max(widthPixels, 1));
    for (size_t start = 0, c = 0; start < n; ++c) {
        // When the records fit, each column holds one record; otherwise column c ends at
        // n(c+1)/columns, at least one past its start. Example: 2500 records over 1000 columns
        // give runs ending at 2, 5, 7, 10, so columns of two or three records.
        const size_t end = n <= columns ? start + 1 : std::max(start + 1, n * (c + 1) / columns);
        // Within the column, each kind's lowest and highest record.
        std::array<size_t, 3> lowest, highest;
        // n stands for no record of that kind in the column.
        lowest.fill(n);
        highest.fill(n);
        for (size_t i = start; i < end; ++i) {
            const RecordMeasurement& r = a.records[i];
            // Records without a finite amplitude are never drawn.
            if (!std::isfinite(r.eppMv))
                continue;
            const size_t k = KindOf(r);
            if (lowest[k] == n || r.eppMv < a.records[lowest[k]].eppMv)
                lowest[k] = i;
            if (highest[k] == n || r.eppMv > a.records[highest[k]].eppMv)
                highest[k] = i;
        }
        std::vector<size_t> column;
        for (size_t k = 0; k < 3; ++k)
            for (const size_t i : {lowest[k], highest[k]})
                if (i != n)
                    column.push_back(i);
        // Sorting keeps the result in record order, and unique drops a record that is both lowest
        // and highest, so a column gives at most six indices.
        std::sort(column.begin(), column.end());
        column.erase(std::unique(column.begin(), column.end()), column.end());
        shown.insert(shown.end(), column.begin(), column.end());
        start = end;
    }
    return shown;
}

HistogramData MakeHistogram(const QuantalAnalysis& a) {
    HistogramData h;
    h.edges = HistogramEdges(a);
    h.counts.assign(h.edges.size() - 1, 0.0);
    const std::vector<double> v = UsedAmplitudes(a);
    for (double x : v) {
        // upper_bound finds the first edge above x, so at is the bin with edges[at] <= x <
        // edges[at+1]; an amplitude below the first edge gives -1 and one at or past the last edge
        // gives counts.size(), and both are left uncounted.
        const auto at = std::upper_bound(h.edges.begin(), h.edges.end(), x) - h.edges.begin() - 1;
        if (at >= 0 && static_cast<size_t>(at) < h.counts.size())
            h.counts[static_cast<size_t>(at)] += 1;
    }
    // The records a Poisson release predicts in each of the same bins, to compare bar by bar.
    const QuantalEstimate& direct = a.estimates.direct;
    if (direct.made)
        h.predicted = PoissonAmplitudeCounts(direct.m, a.meppMeanMv, a.meppSpreadMv, a.noiseMv,
                                             static_cast<int32_t>(v.size()), h.edges);
    return h;
}

void FillHistogramChart(QChart& chart, const QuantalAnalysis& a) {
    FillHistogramChart(chart, a, MakeHistogram(a));
}

void FillHistogramChart(QChart& chart, const QuantalAnalysis& a, const HistogramData& h) {
    Reset(chart, "End-plate potential amplitudes");
    auto* outline = new QLineSeries;
    auto* floor = new QLineSeries;
    // Each bin adds two points at its edges at its count's height and a matching pair at zero, so
    // the area between the two lines draws flat-topped bars.
    for (size_t b = 0; b < h.counts.size(); ++b) {
        outline->append(h.edges[b], h.counts[b]);
        outline->append(h.edges[b + 1], h.counts[b]);
        floor->append(h.edges[b], 0);
        floor->append(h.edges[b + 1], 0);
    }
    auto* bars = new QAreaSeries(outline, floor);
    bars->setName("records");
    bars->setColor(QColor(120, 150, 200));
    bars->setBorderColor(QColor(40, 60, 110));
    // The y axis covers the tallest bar or predicted value with a tenth to spare, rounded up: a
    // top of 18 gives 20; with no bins, 1.1 rounds to 2.
    double top = h.counts.empty() ? 1 : *std::max_element(h.counts.begin(), h.counts.end());
    for (const double p : h.predicted)
        top = std::max(top, p);
    QValueAxis* x =
        AddAxis(chart, Qt::AlignBottom, "EPP amplitude (mV)", h.edges.front(), h.edges.back());
    QValueAxis* y = AddAxis(chart, Qt::AlignLeft, "records", 0, std::ceil(top * 1.1));
    Attach(chart, bars, x, y);
    if (!h.predicted.empty()) {
        auto* poisson = new QLineSeries;
        poisson->setName(
            QString("Poisson, m = %1 (records per bin)").arg(a.estimates.direct.m, 0, 'f', 2));
        poisson->setPen(QPen(QColor(200, 40, 40), 2));
        // The prediction is drawn in the same steps as the bars; the edge check keeps a prediction
        // longer than the bins from reading past the edges.
        for (size_t b = 0; b < h.predicted.size() && b + 1 < h.edges.size(); ++b) {
            poisson->append(h.edges[b], h.predicted[b]);
            poisson->append(h.edges[b + 1], h.predicted[b]);
        }
        Attach(chart, poisson, x, y);
    }
}

void FillTimeCourseChart(QChart& chart, const QuantalAnalysis& a,
                         const std::vector<LogEntry>& changes, int widthPixels) {
    Reset(chart, "Amplitude by record");
    auto* responses = new QScatterSeries;
    auto* failures = new QScatterSeries;
    auto* leftOut = new QScatterSeries;
    responses->setName("responses");
    failures->setName("failures");
    leftOut->setName("left out");
    failures->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    leftOut->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    const std::vector<size_t> shown = ThinnedRecords(a, widthPixels);
    // Markers shrink to 3 pixels when more points are drawn than a quarter of the width in pixels:
    // over 250 on a 1000-pixel chart.
    const qreal marker = shown.size() > static_cast<size_t>(std::max(widthPixels, 1)) / 4 ? 3 : 7;
    for (QScatterSeries* s : {responses, failures, leftOut})
        s->setMarkerSize(marker);
    responses->setColor(QColor(40, 60, 110));
    failures->setColor(QColor(230, 140, 20));
    leftOut->setColor(QColor(160, 160, 160));
    // The amplitude range starts as 0 to 1 mV, so the y axis always shows zero and reaches at
    // least 1 mV.
    double low = 0, high = 1;
    int32_t first = 1, last = 1;
    for (const size_t i : shown) {
        const RecordMeasurement& r = a.records[i];
        QScatterSeries* s = r.disturbed ? leftOut : r.failure ? failures : responses;
        s->append(r.record, r.eppMv);
        low = std::min(low, r.eppMv);
        high = std::max(high, r.eppMv);
    }
    // The x range runs from the first stored record's number to the last's; with no records it is
    // record 1 alone.
    if (!a.records.empty()) {
        first = a.records.front().record;
        last = a.records.back().record;
    }
    QValueAxis* x = AddAxis(chart, Qt::AlignBottom, "record", first - 0.5, last + 0.5);
    // Ticks are no closer than one record, and with the zero anchor they fall on whole record
    // numbers.
    x->setTickInterval(std::max(1.0, x->tickInterval()));
    x->setLabelFormat("%.0f");
    // A 5% margin above and below keeps the extreme points off the frame.
    const double margin = (high - low) * 0.05;
    QValueAxis* y =
        AddAxis(chart, Qt::AlignLeft, "EPP amplitude (mV)", low - margin, high + margin);
    for (QScatterSeries* s : {responses, failures, leftOut})
        Attach(chart, s, x, y);
    // Added last, after the y axis is set, so the change lines span its full range.
    AddChangeMarks(chart, changes, first, last, x, y);
}

} // namespace tav::gui::dialogs
