// The View menu's display options and the window's size and place, both remembered between runs.

#include "main_window.h"

#include <QAction>
#include <QLabel>
#include <QSettings>

namespace tav {

namespace {

const char* const GeometryKey = "window/geometry";

QFont ArialPixelFont(int pixels, bool bold) {
    QFont font("Arial");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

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
    lbTMin->setFont(ArialPixelFont(look_.textSize(11), true));
    lbTMax->setFont(ArialPixelFont(look_.textSize(11), true));
    lbZeroCursor->setFont(ArialPixelFont(look_.textSize(12), false));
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
