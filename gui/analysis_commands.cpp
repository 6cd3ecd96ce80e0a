// The Analysis menu: the quantal analysis window over the experiment's records.

#include "dialogs/quantal_analysis_window.h"
#include "main_window.h"

namespace tav {

QuantalAnalysisWindow* MainWindow::analysisWindow() {
    if (analysisWindow_ == nullptr) {
        QuantalAnalysisWindow::Source source;
        source.recordCount = [this] { return experiment_.NumRecords(); };
        source.file = [this] {
            return RecordFile{experiment_.WorkHeader().FileName, experiment_.WorkHeader(),
                              experiment_.Channels()};
        };
        source.name = [this] { return windowTitle(); };
        source.changes = [this] { return experiment_.Log().Changes(); };
        source.reversalMv = experiment_.Model().VRevEpc * 1000.0;
        analysisWindow_ = new QuantalAnalysisWindow(this, std::move(source), prompts_);
    }
    return analysisWindow_;
}

void MainWindow::QuantalAnalysis1Click() {
    QuantalAnalysisWindow* window = analysisWindow();
    window->Analyse();
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::RecordsChanged() {
    if (analysisWindow_ != nullptr && analysisWindow_->isVisible())
        analysisWindow_->Analyse();
}

} // namespace tav
