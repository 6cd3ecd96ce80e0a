/*
 * Builds the Help menu. The viewer and the about box are each created on first use, parented to
 * the window, and reused afterwards. The Help actions show the viewer without blocking, while
 * About runs through ModalRunner.
 */
#include "help_commands.h"

#include "dialogs/about_box.h"
#include "dialogs/help_viewer.h"
#include "modal_runner.h"

#include <QKeySequence>
#include <QMenu>

namespace tav::gui {

using dialogs::AboutBox;
using dialogs::HelpViewer;

HelpCommands::HelpCommands(QWidget* window, ModalRunner& modal)
    : QObject(window), window_(window), modal_(modal) {}

// The help window is not modal: it stays open beside the rig while the student works.
void HelpCommands::addTo(QMenu& menu) {
    menu.addAction("&Contents", this, [this] { helpViewer()->showContents(); })
        ->setShortcut(QKeySequence::HelpContents);
    menu.addAction("&Search for Help On...", this, [this] { helpViewer()->showSearch(QString()); });
    menu.addAction("&How to Use Help", this, [this] { helpViewer()->showHowToUse(); });
    menu.addAction("&About...", this, &HelpCommands::showAbout);
}

HelpViewer* HelpCommands::helpViewer() {
    if (helpViewer_ == nullptr)
        helpViewer_ = new HelpViewer(window_);
    return helpViewer_;
}

void HelpCommands::showAbout() {
    if (aboutBox_ == nullptr)
        aboutBox_ = new AboutBox(window_);
    // The same about box is run modally on every call.
    modal_.exec(*aboutBox_);
}

} // namespace tav::gui
