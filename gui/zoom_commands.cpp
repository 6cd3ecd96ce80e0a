// The View menu: magnification and the whole record.

#include "dialogs/zoom_dialog.h"
#include "files/new_experiment.h"
#include "main_window.h"

namespace tav {

ZoomDialog* MainWindow::zoomDialog() {
    if (!zoomDialog_)
        zoomDialog_ = new ZoomDialog(state_, this);
    return zoomDialog_;
}

void MainWindow::ZoomInOut1Click() {
    // Whatever the dialog's outcome, the record is drawn again with the windows now in force.
    RunModal([&] { return prompts_.execDialog(*zoomDialog()); });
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
