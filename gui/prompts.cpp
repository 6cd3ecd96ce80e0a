/*
 * Builds the Prompts for normal use from three lambdas: askYesNo and warn open modal warning boxes
 * over `parent`, and execDialog runs the given dialog modally.
 */
#include "prompts.h"

#include <QDialog>
#include <QMessageBox>

namespace tav {

Prompts Prompts::Interactive() {
    Prompts p;
    p.askYesNo = [](QWidget* parent, const QString& question) {
        // Only the Yes button counts as agreement; No, or any other way of closing the box, gives
        // false.
        return QMessageBox::warning(parent, QStringLiteral("Warning"), question,
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    p.warn = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QStringLiteral("Warning"), text, QMessageBox::Ok);
    };
    p.execDialog = [](QDialog& dialog) { return dialog.exec(); };
    return p;
}

} // namespace tav
