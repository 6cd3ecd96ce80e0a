/*
 * Presents a QuantalAnalysis as a seven-column table model without copying it: each cell is
 * formatted from analysis_->records only when a view asks for it. show swaps the analysis inside a
 * model reset, so that attached views drop their rows and query the count again.
 */
#include "measurement_table_model.h"

#include <QStringList>

#include <cmath>

namespace tav::gui::dialogs {

namespace {

constexpr int Columns = 7;

QString Number(double value, int decimals) {
    // Infinite or NaN values show as a dash.
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QString("-");
}

// A time of the response's shape; blank when it was not measured.
QString ShapeTime(double ms) {
    // A time of zero or below means it was not measured and gives an empty cell; 1.5 shows as
    // 1.500.
    return ms > 0 ? Number(ms, 3) : QString();
}

QString Cell(const RecordMeasurement& r, int column) {
    switch (column) {
    case 0:
        return QString::number(r.record);
    case 1:
        return Number(r.eppMv, 3);
    case 2:
        // The flags are tested in this order, so a record that is both an action potential and a
        // failure shows as an action potential.
        return r.actionPotential ? "action potential"
               : r.disturbed     ? "left out"
               : r.failure       ? "yes"
                                 : "no";
    case 3:
        return ShapeTime(r.latencyMs);
    case 4:
        return ShapeTime(r.riseMs);
    case 5:
        return ShapeTime(r.decayMs);
    default: {
        // The last column lists each mini's amplitude to two decimals, separated by spaces, as in
        // "0.41 0.38".
        QStringList minis;
        for (const MiniPotential& m : r.minis)
            minis << Number(m.amplitudeMv, 2);
        return minis.join(' ');
    }
    }
}

} // namespace

void MeasurementTableModel::show(const QuantalAnalysis* analysis) {
    beginResetModel();
    analysis_ = analysis;
    endResetModel();
}

int MeasurementTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table has no children, so a valid parent gets 0 rows, and so does a null analysis.
    return parent.isValid() || analysis_ == nullptr ? 0
                                                    : static_cast<int>(analysis_->records.size());
}

int MeasurementTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant MeasurementTableModel::data(const QModelIndex& index, int role) const {
    // The check against rowCount also covers a null analysis_, whose row count is 0.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return Cell(analysis_->records[static_cast<size_t>(index.row())], index.column());
}

QVariant MeasurementTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    static const char* const titles[Columns] = {
        "Record", "EPP (mV)", "Failure", "Latency (ms)", "Rise (ms)", "Decay (ms)", "Minis (mV)"};
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= Columns)
        return {};
    return QString(titles[section]);
}

} // namespace tav::gui::dialogs
