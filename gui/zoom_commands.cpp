// The View menu: magnification and the whole record.

#include "dialogs/zoom_dialog.h"
#include "main_window.h"

namespace tav {

ZoomDialog* MainWindow::zoomDialog() {
    if (!zoomDialog_)
        zoomDialog_ = new ZoomDialog(experiment_, this);
    return zoomDialog_;
}

// Opens the magnification dialog, which zooms in or leaves the display as it was.
void MainWindow::ZoomInOut1Click() {
    // Whatever the dialog's outcome, the record is drawn again with the windows now in force.
    // (RunModal's repaint asks for that redraw.)
    RunModal([&] { return prompts_.execDialog(*zoomDialog()); });
}

void MainWindow::ZoomOut1Click() {
    experiment_.ZoomOut();
}

} // namespace tav
