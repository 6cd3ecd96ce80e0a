// The Help menu and the about box.

#include "main_window.h"

namespace tav {

void MainWindow::Contents1Click() {}

void MainWindow::SearchforHelpOn1Click() {}

void MainWindow::HowtoUseHelp1Click() {}

void MainWindow::About1Click() {}

} // namespace tav
