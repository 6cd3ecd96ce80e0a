/*
 * Fills each callback of Prompts with a lambda that shows a real Qt dialog modally and turns the
 * pressed button into the value the callback returns. Every message text goes through ShowPlain,
 * so names and texts from files are escaped by ShownText and shown as plain text. Ask builds the
 * ordinary message boxes; the two boxes with buttons of their own (askChoice, askRecovery) add
 * their buttons by role and map the clicked one back to an index or a Recovery value.
 */
#include "prompts.h"

#include "shown_text.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tav::gui::widgets {

namespace {

// Messages hold names and texts from files: shown as plain text, never as markup.
void ShowPlain(QMessageBox& box, const QString& text) {
    box.setTextFormat(Qt::PlainText);
    box.setText(ShownText(text));
}

QMessageBox::StandardButton Ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton safe = QMessageBox::NoButton) {
    // The text is left empty here and set by ShowPlain, after the format has been made plain.
    QMessageBox box(icon, title, QString(), buttons, parent);
    ShowPlain(box, text);
    // Only a given safe button becomes both default and escape button, so Enter and Esc pick it;
    // without one the box keeps Qt's own defaults.
    if (safe != QMessageBox::NoButton) {
        box.setDefaultButton(safe);
        box.setEscapeButton(safe);
    }
    // For a box of standard buttons, exec returns the pressed button's StandardButton value, which
    // is why the cast holds.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

Prompts Prompts::Interactive() {
    Prompts p;
    p.askYesNo = [](QWidget* parent, const QString& question, Kind kind) {
        const auto buttons = QMessageBox::Yes | QMessageBox::No;
        // A warning asks before something that cannot be undone (records lost, a file deleted, a
        // dose no bath holds): Enter and Esc answer No.
        const auto answer =
            kind == Kind::Warning
                ? Ask(parent, QMessageBox::Warning, QStringLiteral("Warning"), question, buttons,
                      QMessageBox::No)
                : Ask(parent, QMessageBox::Question, QStringLiteral("Confirm"), question, buttons);
        // Any answer but Yes, however the box was closed, counts as No.
        return answer == QMessageBox::Yes;
    };
    p.warn = [](QWidget* parent, const QString& text) {
        Ask(parent, QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok);
    };
    p.inform = [](QWidget* parent, const QString& text) {
        Ask(parent, QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok);
    };
    p.execDialog = [](QDialog& dialog) { return dialog.exec(); };
    p.chooseFile = [](QWidget* parent, const QString& title, const QString& filter,
                      const QString& suffix, bool save, const QString& folder) {
        QFileDialog dialog(parent, title, folder, filter);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Open can only accept a file that exists; save lets a new name be typed.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(suffix); // the overwrite question is on by default for save
        // A cancel, or an accept with nothing selected, gives the empty string that callers take
        // as cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    p.askChoice = [](QWidget* parent, const QString& question, const QStringList& buttons) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), QString(),
                        QMessageBox::NoButton, parent);
        ShowPlain(box, question);
        QList<QAbstractButton*> added;
        // Every button but the last is given AcceptRole and the last RejectRole: for {"Save",
        // "Discard", "Cancel"}, Save and Discard accept and Cancel rejects.
        for (qsizetype i = 0; i < buttons.size(); ++i)
            added << box.addButton(buttons[i], i + 1 < buttons.size() ? QMessageBox::AcceptRole
                                                                      : QMessageBox::RejectRole);
        // The first button answers Enter and the last answers Escape; an empty list adds no
        // buttons and sets neither.
        if (!added.isEmpty()) {
            box.setDefaultButton(qobject_cast<QPushButton*>(added.constFirst()));
            box.setEscapeButton(added.constLast());
        }
        box.exec();
        // The index of the clicked button among those added (pressing "Discard" above gives 1); a
        // clicked button that is none of them gives -1.
        return static_cast<int>(added.indexOf(box.clickedButton()));
    };
    p.askRecovery = [](QWidget* parent, const QString& question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Recover Records"), QString(),
                        QMessageBox::NoButton, parent);
        ShowPlain(box, question);
        QPushButton* open = box.addButton(QStringLiteral("&Open"), QMessageBox::AcceptRole);
        QPushButton* remove =
            box.addButton(QStringLiteral("&Delete"), QMessageBox::DestructiveRole);
        QPushButton* later = box.addButton(QStringLiteral("&Later"), QMessageBox::RejectRole);
        // Enter opens and Esc leaves the file for later, so neither key alone picks Delete.
        box.setDefaultButton(open);
        box.setEscapeButton(later);
        box.exec();
        if (box.clickedButton() == open)
            return Recovery::Open;
        // Delete only when that button was clicked; any other outcome is Later.
        return box.clickedButton() == remove ? Recovery::Delete : Recovery::Later;
    };
    return p;
}

} // namespace tav::gui::widgets
