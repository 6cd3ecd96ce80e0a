// Loading and saving experiment files.

#include "main_window.h"

namespace tav {

void MainWindow::mnLoadExperimentClick() {}

void MainWindow::mnSaveExperimentClick() {}

} // namespace tav
