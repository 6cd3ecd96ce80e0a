// View > Experiment Log: the log in a window beside the main window, kept up to date.

#include "dialogs/log_viewer.h"
#include "main_window.h"

namespace tav {

LogViewer* MainWindow::logViewer() {
    if (!logViewer_)
        logViewer_ = new LogViewer(this);
    return logViewer_;
}

void MainWindow::ExperimentLogClick() {
    LogViewer* viewer = logViewer();
    viewer->ShowLog(experiment_);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

void MainWindow::RefreshLogViewer() {
    if (logViewer_ && logViewer_->isVisible() &&
        logViewer_->shownRevision() != experiment_.revisions().log)
        logViewer_->ShowLog(experiment_);
}

} // namespace tav
