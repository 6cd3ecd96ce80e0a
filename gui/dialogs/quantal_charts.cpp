#include "quantal_charts.h"

#include <QAreaSeries>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace tav::gui::dialogs {

namespace {

constexpr int MaxBins = 200;
constexpr int PredictionSteps = 10;

std::vector<double> UsedAmplitudes(const QuantalAnalysis& a) {
    std::vector<double> v;
    for (const RecordMeasurement& r : a.records)
        if (!r.disturbed && std::isfinite(r.eppMv))
            v.push_back(r.eppMv);
    return v;
}

void Reset(QChart& chart, const QString& title) {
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
    axis->setRange(low, high > low ? high : low + 1);
    chart.addAxis(axis, side);
    return axis;
}

void Attach(QChart& chart, QAbstractSeries* series, QValueAxis* x, QValueAxis* y) {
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
        if (change.record <= first || change.record > last)
            continue;
        auto* mark = new QLineSeries;
        mark->setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
        mark->append(change.record - 0.5, y->min());
        mark->append(change.record - 0.5, y->max());
        mark->setName(QString::fromStdString(change.text));
        Attach(chart, mark, x, y);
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
    double width = quantum > 0 ? quantum / 8 : (high - low) / 20;
    if (!(width > 0))
        width = 0.1;
    low = std::min(low, -width * 2);
    high = std::max(high, low + width);
    width = std::max(width, (high - low) / MaxBins);
    std::vector<double> edges;
    for (double e = std::floor(low / width) * width; edges.size() < MaxBins + 1; e += width) {
        edges.push_back(e);
        if (e > high)
            break;
    }
    return edges;
}

} // namespace

void FillHistogramChart(QChart& chart, const QuantalAnalysis& a) {
    Reset(chart, "End-plate potential amplitudes");
    const std::vector<double> edges = HistogramEdges(a);
    std::vector<double> counts(edges.size() - 1, 0.0);
    const std::vector<double> v = UsedAmplitudes(a);
    for (double x : v) {
        const auto at = std::upper_bound(edges.begin(), edges.end(), x) - edges.begin() - 1;
        if (at >= 0 && static_cast<size_t>(at) < counts.size())
            counts[static_cast<size_t>(at)] += 1;
    }
    auto* outline = new QLineSeries;
    auto* floor = new QLineSeries;
    for (size_t b = 0; b < counts.size(); ++b) {
        outline->append(edges[b], counts[b]);
        outline->append(edges[b + 1], counts[b]);
        floor->append(edges[b], 0);
        floor->append(edges[b + 1], 0);
    }
    auto* bars = new QAreaSeries(outline, floor);
    bars->setName("records");
    bars->setColor(QColor(120, 150, 200));
    bars->setBorderColor(QColor(40, 60, 110));
    double top = counts.empty() ? 1 : *std::max_element(counts.begin(), counts.end());
    QValueAxis* x =
        AddAxis(chart, Qt::AlignBottom, "EPP amplitude (mV)", edges.front(), edges.back());
    // The prediction per bin, drawn as a smooth curve: worked out on bins a tenth as wide and
    // scaled back up.
    std::vector<double> fine;
    for (size_t b = 0; b + 1 < edges.size(); ++b)
        for (int k = 0; k < PredictionSteps; ++k)
            fine.push_back(edges[b] + (edges[b + 1] - edges[b]) * k / PredictionSteps);
    fine.push_back(edges.back());
    std::vector<double> predicted;
    const QuantalEstimate& direct = a.estimates.direct;
    if (direct.made)
        predicted = PoissonAmplitudeCounts(direct.m, a.meppMeanMv, a.meppSpreadMv, a.noiseMv,
                                           static_cast<int32_t>(v.size()), fine);
    for (double& p : predicted) {
        p *= PredictionSteps;
        top = std::max(top, p);
    }
    QValueAxis* y = AddAxis(chart, Qt::AlignLeft, "records", 0, std::ceil(top * 1.1));
    Attach(chart, bars, x, y);
    if (!predicted.empty()) {
        auto* poisson = new QLineSeries;
        poisson->setName(QString("Poisson, m = %1").arg(direct.m, 0, 'f', 2));
        poisson->setPen(QPen(QColor(200, 40, 40), 2));
        for (size_t b = 0; b < predicted.size(); ++b)
            poisson->append((fine[b] + fine[b + 1]) / 2, predicted[b]);
        Attach(chart, poisson, x, y);
    }
}

void FillTimeCourseChart(QChart& chart, const QuantalAnalysis& a,
                         const std::vector<LogEntry>& changes) {
    Reset(chart, "Amplitude by record");
    auto* responses = new QScatterSeries;
    auto* failures = new QScatterSeries;
    auto* leftOut = new QScatterSeries;
    responses->setName("responses");
    failures->setName("failures");
    leftOut->setName("left out");
    failures->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    leftOut->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    for (QScatterSeries* s : {responses, failures, leftOut})
        s->setMarkerSize(7);
    responses->setColor(QColor(40, 60, 110));
    failures->setColor(QColor(230, 140, 20));
    leftOut->setColor(QColor(160, 160, 160));
    double low = 0, high = 1;
    int32_t first = 1, last = 1;
    for (const RecordMeasurement& r : a.records) {
        if (!std::isfinite(r.eppMv))
            continue;
        QScatterSeries* s = r.disturbed ? leftOut : r.failure ? failures : responses;
        s->append(r.record, r.eppMv);
        low = std::min(low, r.eppMv);
        high = std::max(high, r.eppMv);
    }
    if (!a.records.empty()) {
        first = a.records.front().record;
        last = a.records.back().record;
    }
    QValueAxis* x = AddAxis(chart, Qt::AlignBottom, "record", first - 0.5, last + 0.5);
    x->setLabelFormat("%d");
    const double margin = (high - low) * 0.05;
    QValueAxis* y =
        AddAxis(chart, Qt::AlignLeft, "EPP amplitude (mV)", low - margin, high + margin);
    for (QScatterSeries* s : {responses, failures, leftOut})
        Attach(chart, s, x, y);
    AddChangeMarks(chart, changes, first, last, x, y);
}

} // namespace tav::gui::dialogs
