// The View menu: magnification and the whole record.

#include "files/new_experiment.h"
#include "main_window.h"

namespace tav {

void MainWindow::ZoomInOut1Click() {
    state_.LoopState = lsShowRecord;
    state_.DisplayList.Redraw = true;
    state_.CursorMode = cmNone;
}

void MainWindow::ZoomOut1Click() {
    ZoomOutChannels(state_.Channels, state_.WorkHeader);
    state_.LoopState = lsShowRecord;
    state_.DisplayList.Redraw = true;
    state_.CursorMode = cmNone;
}

} // namespace tav
