// The View menu's display options and the window's size and place, both remembered between runs.

#include "main_window.h"
#include "pixel_font.h"

#include <QAction>
#include <QLabel>
#include <QSettings>

namespace tav {

namespace {

const char* const GeometryKey = "window/geometry";

} // namespace

void MainWindow::LargeDisplay1Click() {
    look_.large = LargeDisplay1->isChecked();
    look_.remember();
    ApplyLook();
}

void MainWindow::ColourBlindSafe1Click() {
    look_.colourBlindSafe = ColourBlindSafe1->isChecked();
    look_.remember();
    ApplyLook();
}

// The time labels under the display follow the display's text size; the display is drawn again.
void MainWindow::ApplyLook() {
    LargeDisplay1->setChecked(look_.large);
    ColourBlindSafe1->setChecked(look_.colourBlindSafe);
    lbTMin->setFont(PixelFont("Arial", look_.textSize(11), true));
    lbTMax->setFont(PixelFont("Arial", look_.textSize(11), true));
    lbZeroCursor->setFont(PixelFont("Arial", look_.textSize(12), false));
    for (QLabel* label : {lbTMin, lbTMax, lbZeroCursor})
        label->adjustSize();
    FormResize();
}

void MainWindow::RememberGeometry() {
    QSettings().setValue(GeometryKey, saveGeometry());
}

bool MainWindow::RestoreGeometry() {
    const QByteArray geometry = QSettings().value(GeometryKey).toByteArray();
    return !geometry.isEmpty() && restoreGeometry(geometry);
}

} // namespace tav
