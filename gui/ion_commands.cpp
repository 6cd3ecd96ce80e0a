// The Ions command.

#include "dialogs/ion_dialog.h"
#include "main_window.h"

namespace tav {

// Created on first use with the window as parent; every later call returns the same dialog.
IonDialog* MainWindow::ionDialog() {
    if (!ionDialog_)
        ionDialog_ = new IonDialog(experiment_, this);
    return ionDialog_;
}

void MainWindow::openIonDialog() {
    RunModal([&] { return prompts_.execDialog(*ionDialog()); });
}

} // namespace tav
