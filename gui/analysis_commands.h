#pragma once

// The Analysis menu: the quantal analysis window over the experiment's records, made at its first
// use (beside the main window where the screen has room) and kept up to date while it is open.
// F5 in it asks the main window for a sweep.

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

signals:
    // F5 in the analysis window: a sweep, as the main window's F5 makes one.
    void sweepRequested();

private:
    QWidget* window_;
    Experiment& experiment_;
    ModalRunner& modal_;
    dialogs::QuantalAnalysisWindow* analysisWindow_ = nullptr;
    bool placed_ = false; // placed beside the main window at its first opening
};

} // namespace tav::gui
