#pragma once

// The window's questions, warnings and modal dialogs go through here, so that tests can answer
// them without a person at the screen.

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace tav::gui::widgets {

struct Prompts {
    enum class Kind { Warning, Confirmation };
    // A message box of the given kind with Yes and No; true on Yes.
    std::function<bool(QWidget* parent, const QString& question, Kind kind)> askYesNo;
    // A warning box with OK and the exact text.
    std::function<void(QWidget* parent, const QString& text)> warn;
    // An information box with OK, for news that something worked (where a page was saved).
    std::function<void(QWidget* parent, const QString& text)> inform;
    // Shows a dialog modally and returns its result (QDialog::Accepted or Rejected).
    std::function<int(QDialog& dialog)> execDialog;
    // An open (save false) or save file dialog; the chosen file's full name, empty when
    // cancelled. Open accepts existing files only; save asks before replacing a file. A name
    // typed without extension gets `suffix`. The dialog opens in `folder`.
    std::function<QString(QWidget* parent, const QString& title, const QString& filter,
                          const QString& suffix, bool save, const QString& folder)>
        chooseFile;

    // A question with one button per text in `buttons` (the last one also answers Escape); the
    // index of the button pressed, or -1 when the box was closed otherwise.
    std::function<int(QWidget* parent, const QString& question, const QStringList& buttons)>
        askChoice;

    // What to do with a work file left by a copy of the program that ended without closing.
    enum class Recovery { Open, Delete, Later };
    // A question with the buttons "Open", "Delete" and "Later"; Later when closed otherwise.
    std::function<Recovery(QWidget* parent, const QString& question)> askRecovery;

    static Prompts Interactive();
};

} // namespace tav::gui::widgets
