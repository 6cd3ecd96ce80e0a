#pragma once

// Placing a window in the middle of its screen (the primary one before it has a screen).

class QWidget;

namespace tav::gui::widgets {

void CentreOnScreen(QWidget& window);

} // namespace tav::gui::widgets
