/*
 * Builds the View menu and carries out its commands on the shared display controller and
 * experiment. The zoom dialog and the log viewer are created on first use, parented to the window,
 * and kept for later calls. The three look options share one slot, chooseLook, which reads all
 * three check marks, stores the look and hands it to the display.
 */
#include "view_commands.h"

#include "dialogs/log_viewer.h"
#include "dialogs/zoom_dialog.h"
#include "display_controller.h"
#include "modal_runner.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace tav::gui {

using dialogs::LogViewer;
using dialogs::ZoomDialog;

ViewCommands::ViewCommands(QWidget* window, Experiment& experiment, ModalRunner& modal,
                           DisplayController& display)
    : QObject(window), window_(window), experiment_(experiment), modal_(modal), display_(display) {}

void ViewCommands::addTo(QMenu& menu) {
    menu.addAction("&Zoom In", this, &ViewCommands::zoomIn)->setShortcut(QKeySequence::ZoomIn);
    menu.addAction("Zoom &Out", this, &ViewCommands::zoomOut)->setShortcut(QKeySequence::ZoomOut);
    menu.addSeparator();
    menu.addAction("Experiment &Log", this, &ViewCommands::showLog);
    menu.addSeparator();
    // All three options trigger the same slot, which rebuilds the look from every check mark at
    // once.
    largeDisplay_ = menu.addAction("Large &Display", this, &ViewCommands::chooseLook);
    colourBlindSafe_ =
        menu.addAction("&Colour-Blind Safe Colours", this, &ViewCommands::chooseLook);
    axes_ = menu.addAction("&Axes", this, &ViewCommands::chooseLook);
    for (QAction* option : {largeDisplay_, colourBlindSafe_, axes_})
        option->setCheckable(true);
    // The check marks start from the look the display already has.
    largeDisplay_->setChecked(display_.look().large);
    colourBlindSafe_->setChecked(display_.look().colourBlindSafe);
    axes_->setChecked(display_.look().axes);
    menu.addSeparator();
    // Window-wide, so that they work wherever the focus is; the display's own arrow keys (Ctrl
    // not held) move the cursors.
    menu.addAction("&Increase Gain", &display_, [this] { display_.stepGain(1); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    // These lambdas use display_ as their context object, so the menu entries stop acting once the
    // display is gone.
    menu.addAction("D&ecrease Gain", &display_, [this] { display_.stepGain(-1); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
}

// The dialog is built once and reused. Each set of windows it reports replaces the strips in the
// display model.
ZoomDialog* ViewCommands::zoomDialog() {
    if (!zoomDialog_) {
        zoomDialog_ = new ZoomDialog(experiment_, display_.model().strips, window_);
        connect(zoomDialog_, &ZoomDialog::windowsChosen, this,
                [this](const ChannelStrips& chosen) { display_.model().strips = chosen; });
    }
    return zoomDialog_;
}

void ViewCommands::zoomIn() {
    // Whatever the dialog's outcome, the record is drawn again with the windows now in force
    // (the end of a modal session asks for that redraw).
    modal_.exec(*zoomDialog());
}

void ViewCommands::zoomOut() {
    display_.zoomOut();
}

void ViewCommands::showLog() {
    if (!logViewer_)
        logViewer_ = new LogViewer(window_);
    // The content is refilled before the window is shown. show, raise and activateWindow bring the
    // viewer forward even when it is already open.
    logViewer_->showLog(experiment_);
    logViewer_->show();
    logViewer_->raise();
    logViewer_->activateWindow();
}

void ViewCommands::refreshLog() {
    // The log is reloaded only when it is visible and its revision lags the experiment's, so
    // repeated calls cost nothing while nothing has changed.
    if (logViewer_ && logViewer_->isVisible() &&
        logViewer_->shownRevision() != experiment_.revisions().log)
        logViewer_->showLog(experiment_);
}

void ViewCommands::chooseLook() {
    DisplayLook look = display_.look();
    look.large = largeDisplay_->isChecked();
    look.colourBlindSafe = colourBlindSafe_->isChecked();
    look.axes = axes_->isChecked();
    // The look is stored before the display applies it.
    look.remember();
    display_.setLook(look);
    emit lookChanged();
}

} // namespace tav::gui
