#include "prompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tav::gui::widgets {

Prompts Prompts::Interactive() {
    Prompts p;
    p.askYesNo = [](QWidget* parent, const QString& question, Kind kind) {
        const auto buttons = QMessageBox::Yes | QMessageBox::No;
        const auto answer =
            kind == Kind::Warning
                ? QMessageBox::warning(parent, QStringLiteral("Warning"), question, buttons)
                : QMessageBox::question(parent, QStringLiteral("Confirm"), question, buttons);
        return answer == QMessageBox::Yes;
    };
    p.warn = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QStringLiteral("Warning"), text, QMessageBox::Ok);
    };
    p.inform = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, QStringLiteral("Information"), text, QMessageBox::Ok);
    };
    p.execDialog = [](QDialog& dialog) { return dialog.exec(); };
    p.chooseFile = [](QWidget* parent, const QString& title, const QString& filter,
                      const QString& suffix, bool save, const QString& folder) {
        QFileDialog dialog(parent, title, folder, filter);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(suffix); // the overwrite question is on by default for save
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    p.askChoice = [](QWidget* parent, const QString& question, const QStringList& buttons) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), question,
                        QMessageBox::NoButton, parent);
        QList<QAbstractButton*> added;
        for (qsizetype i = 0; i < buttons.size(); ++i)
            added << box.addButton(buttons[i], i + 1 < buttons.size() ? QMessageBox::AcceptRole
                                                                      : QMessageBox::RejectRole);
        if (!added.isEmpty()) {
            box.setDefaultButton(qobject_cast<QPushButton*>(added.constFirst()));
            box.setEscapeButton(added.constLast());
        }
        box.exec();
        return static_cast<int>(added.indexOf(box.clickedButton()));
    };
    p.askRecovery = [](QWidget* parent, const QString& question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Recover Records"), question,
                        QMessageBox::NoButton, parent);
        QPushButton* open = box.addButton(QStringLiteral("&Open"), QMessageBox::AcceptRole);
        QPushButton* remove =
            box.addButton(QStringLiteral("&Delete"), QMessageBox::DestructiveRole);
        QPushButton* later = box.addButton(QStringLiteral("&Later"), QMessageBox::RejectRole);
        box.setDefaultButton(open);
        box.setEscapeButton(later);
        box.exec();
        if (box.clickedButton() == open)
            return Recovery::Open;
        return box.clickedButton() == remove ? Recovery::Delete : Recovery::Later;
    };
    return p;
}

} // namespace tav::gui::widgets
