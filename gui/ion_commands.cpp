// The Ions command.

#include "main_window.h"

namespace tav {

void MainWindow::Ions1Click() {}

} // namespace tav
