#pragma once

// The Analysis menu: the quantal analysis window over the experiment's records, made at its first
// use and kept up to date while it is open.

#include "experiment/experiment.h"

#include <QObject>

class QMenu;

namespace tav::gui {

namespace dialogs {
class QuantalAnalysisWindow;
}
class ModalRunner;

class AnalysisCommands : public QObject {
    Q_OBJECT
public:
    AnalysisCommands(QWidget* window, Experiment& experiment, ModalRunner& modal);

    void addTo(QMenu& menu);
    void openAnalysis();
    // Measures the records again when the window is open (after the records changed).
    void recordsChanged();
    dialogs::QuantalAnalysisWindow* analysisWindow();

private:
    QWidget* window_;
    Experiment& experiment_;
    ModalRunner& modal_;
    dialogs::QuantalAnalysisWindow* analysisWindow_ = nullptr;
};

} // namespace tav::gui
