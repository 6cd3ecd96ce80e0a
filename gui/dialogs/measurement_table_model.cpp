#include "measurement_table_model.h"

#include <QStringList>

#include <cmath>

namespace tav {

namespace {

constexpr int Columns = 4;

QString Number(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QString("-");
}

QString Cell(const RecordMeasurement& r, int column) {
    switch (column) {
    case 0:
        return QString::number(r.record);
    case 1:
        return Number(r.eppMv, 3);
    case 2:
        return r.disturbed ? "left out" : r.failure ? "yes" : "no";
    default: {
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
    return parent.isValid() || analysis_ == nullptr ? 0
                                                    : static_cast<int>(analysis_->records.size());
}

int MeasurementTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant MeasurementTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return Cell(analysis_->records[static_cast<size_t>(index.row())], index.column());
}

QVariant MeasurementTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    static const char* const titles[Columns] = {"Record", "EPP (mV)", "Failure", "Minis (mV)"};
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= Columns)
        return {};
    return QString(titles[section]);
}

} // namespace tav
