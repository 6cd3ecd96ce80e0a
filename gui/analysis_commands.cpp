#include "analysis_commands.h"

#include "beside_placement.h"
#include "dialogs/quantal_analysis_window.h"
#include "experiment/analysis_run.h"
#include "modal_runner.h"

#include <QMenu>

namespace tav::gui {

using dialogs::QuantalAnalysisWindow;

AnalysisCommands::AnalysisCommands(QWidget* window, Experiment& experiment, ModalRunner& modal)
    : QObject(window), window_(window), experiment_(experiment), modal_(modal) {}

void AnalysisCommands::addTo(QMenu& menu) {
    menu.addAction("&Quantal Analysis...", this, &AnalysisCommands::openAnalysis);
}

QuantalAnalysisWindow* AnalysisCommands::analysisWindow() {
    if (analysisWindow_ == nullptr) {
        QuantalAnalysisWindow::Source source;
        source.recordCount = [this] { return experiment_.NumRecords(); };
        source.file = [this] {
            return dialogs::RecordFile{experiment_.WorkHeader().FileName, experiment_.WorkHeader(),
                                       experiment_.Channels()};
        };
        source.name = [this] { return window_->windowTitle(); };
        source.changes = [this] { return experiment_.Log().Changes(); };
        source.bath = [this] { return experiment_.StatusLines(); };
        source.sweep = [this] { emit sweepRequested(); };
        source.reversalMv = experiment_.Model().VRevEpc * 1000.0;
        source.expectedMinisPerRecord = [this] {
            return ExpectedMinisPerRecord(experiment_.Model());
        };
        analysisWindow_ = new QuantalAnalysisWindow(window_, std::move(source), modal_.prompts());
    }
    return analysisWindow_;
}

void AnalysisCommands::openAnalysis() {
    QuantalAnalysisWindow* window = analysisWindow();
    window->analyse();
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
