#pragma once

// The View menu: magnifying the display and showing the whole record, the experiment log in a
// window beside the main window, and the display's look (large, colour-blind safe colours), which
// is remembered between runs.

#include "experiment/experiment.h"

#include <QObject>

class QAction;
class QMenu;

namespace tav::gui {

namespace dialogs {
class LogViewer;
class ZoomDialog;
} // namespace dialogs
class DisplayController;
class ModalRunner;

class ViewCommands : public QObject {
    Q_OBJECT
public:
    ViewCommands(QWidget* window, Experiment& experiment, ModalRunner& modal,
                 DisplayController& display);

    void addTo(QMenu& menu);
    // Opens the magnification dialog, which zooms in or leaves the display as it was.
    void zoomIn();
    void zoomOut();
    // Brings the log window up to date when it is open and the log has changed.
    void refreshLog();
    dialogs::ZoomDialog* zoomDialog();

signals:
    void lookChanged();

private:
    void showLog();
    void chooseLook();

    QWidget* window_;
    Experiment& experiment_;
    ModalRunner& modal_;
    DisplayController& display_;
    QAction* largeDisplay_ = nullptr;
    QAction* colourBlindSafe_ = nullptr;
    QAction* axes_ = nullptr;
    dialogs::ZoomDialog* zoomDialog_ = nullptr;
    dialogs::LogViewer* logViewer_ = nullptr;
};

} // namespace tav::gui
