#pragma once

// The Help menu: the guide in a window beside the rig, and the about box.

#include <QObject>

class QMenu;

namespace tav::gui {

namespace dialogs {
class AboutBox;
class HelpViewer;
} // namespace dialogs
class ModalRunner;

class HelpCommands : public QObject {
    Q_OBJECT
public:
    HelpCommands(QWidget* window, ModalRunner& modal);

    void addTo(QMenu& menu);
    dialogs::HelpViewer* helpViewer();

private:
    void showAbout();

    QWidget* window_;
    ModalRunner& modal_;
    dialogs::AboutBox* aboutBox_ = nullptr;
    dialogs::HelpViewer* helpViewer_ = nullptr;
};

} // namespace tav::gui
