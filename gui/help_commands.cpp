// The Help menu and the about box.

#include "dialogs/about_box.h"
#include "dialogs/help_viewer.h"
#include "main_window.h"

namespace tav {

AboutBox* MainWindow::aboutBox() {
    if (aboutBox_ == nullptr)
        aboutBox_ = new AboutBox(this);
    return aboutBox_;
}

HelpViewer* MainWindow::helpViewer() {
    if (helpViewer_ == nullptr)
        helpViewer_ = new HelpViewer(this);
    return helpViewer_;
}

// The help window is not modal: it stays open beside the rig while the student works.
void MainWindow::Contents1Click() {
    helpViewer()->showContents();
}

void MainWindow::SearchforHelpOn1Click() {
    helpViewer()->showSearch(QString());
}

void MainWindow::HowtoUseHelp1Click() {
    helpViewer()->showHowToUse();
}

void MainWindow::About1Click() {
    RunModal([&] { return prompts_.execDialog(*aboutBox()); });
}

} // namespace tav
