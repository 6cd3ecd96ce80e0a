#pragma once

// The quantal analysis window's table: one row per record measured, read from the analysis as
// the view draws it, so that a run of any length fills the table at once.

#include "analysis/quantal_analysis.h"

#include <QAbstractTableModel>

namespace tav::gui::dialogs {

class MeasurementTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows `analysis` (which must outlive its showing); null shows nothing.
    void show(const QuantalAnalysis* analysis);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    const QuantalAnalysis* analysis_ = nullptr;
};

} // namespace tav::gui::dialogs
