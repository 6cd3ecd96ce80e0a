/*
 * Builds the Analysis menu's one command and the quantal analysis window behind it. The window is
 * made at its first request and reads the experiment through callbacks, so each analysis sees the
 * records as they are then. openAnalysis measures, places the window beside the main window once
 * and brings it forward; recordsChanged measures again only while the window is visible.
 */
#include "analysis_commands.h"

#include "analysis/analysis_run.h"
#include "beside_placement.h"
#include "dialogs/quantal_analysis_window.h"
#include "modal_runner.h"

#include <QMenu>

namespace tav::gui {

using dialogs::QuantalAnalysisWindow;

// The main window is the QObject parent, so Qt deletes this object with it.
AnalysisCommands::AnalysisCommands(QWidget* window, Experiment& experiment, ModalRunner& modal)
    : QObject(window), window_(window), experiment_(experiment), modal_(modal) {}

void AnalysisCommands::addTo(QMenu& menu) {
    menu.addAction("&Quantal Analysis...", this, &AnalysisCommands::openAnalysis);
}

QuantalAnalysisWindow* AnalysisCommands::analysisWindow() {
    if (analysisWindow_ == nullptr) {
        QuantalAnalysisWindow::Source source;
        source.recordCount = [this] { return experiment_.NumRecords(); };
        source.records = [this] { return experiment_.AnalysisSource(); };
        source.name = [this] { return window_->windowTitle(); };
        source.changes = [this] { return experiment_.Log().Changes(); };
        source.bath = [this] { return experiment_.StatusLines(); };
        source.sweep = [this] { emit sweepRequested(); };
        // Unlike the other fields, which are callbacks run at each use, the reversal potential is
        // read once, when the window is made.
        source.reversalMv = experiment_.EndPlateReversalMv();
        source.expectedMinisPerRecord = [this] { return experiment_.ExpectedMinisPerRecord(); };
        analysisWindow_ = new QuantalAnalysisWindow(window_, std::move(source), modal_.prompts());
    }
    return analysisWindow_;
}

void AnalysisCommands::openAnalysis() {
    QuantalAnalysisWindow* window = analysisWindow();
    window->analyse();
    // Placing only at the first opening keeps wherever the user has since moved the window.
    if (!placed_) {
        placed_ = true;
        PlaceBesideWindow(*window, *window_);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void AnalysisCommands::recordsChanged() {
    if (analysisWindow_ != nullptr && analysisWindow_->isVisible())
        analysisWindow_->analyse();
}

} // namespace tav::gui
