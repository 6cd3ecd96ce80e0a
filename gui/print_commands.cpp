// Printing the displayed records.

#include "main_window.h"

namespace tav {

void MainWindow::Print1Click() {}

void MainWindow::PrintSetup1Click() {}

} // namespace tav
