/*
 * Shows the experiment log in a read-only, unwrapped, fixed-width view, with any log that loading
 * a file refused shown below, under a red explanation, in a second view. Each showLog call
 * replaces both texts from the experiment and records the log revision it showed, so a caller can
 * compare it with the experiment's current revision.
 */
#include "log_viewer.h"

#include "widgets/shown_text.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tav::gui::dialogs {

LogViewer::LogViewer(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Experiment Log"));
    auto* layout = new QVBoxLayout(this);
    auto readOnlyMemo = [this](const QString& name) {
        auto* memo = new QPlainTextEdit(this);
        memo->setReadOnly(true);
        memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setAccessibleName(name);
        return memo;
    };
    logMemo_ = readOnlyMemo(QStringLiteral("Experiment log"));
    // Stretch 3 against 1 gives the main log three quarters of the spare height while the refused
    // log is shown.
    layout->addWidget(logMemo_, 3);
    refusedLabel_ = new QLabel(this);
    refusedLabel_->setWordWrap(true);
    refusedLabel_->setAccessibleName(QStringLiteral("Why the log was not taken over"));
    refusedLabel_->setStyleSheet(QStringLiteral("color: #a00000;"));
    layout->addWidget(refusedLabel_);
    refusedMemo_ = readOnlyMemo(QStringLiteral("Log not taken over"));
    layout->addWidget(refusedMemo_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 360);
}

void LogViewer::showLog(const Experiment& experiment) {
    QScrollBar* bar = logMemo_->verticalScrollBar();
    // Read before setPlainText resets the scroll bar: a view that was at the bottom follows the
    // new end, and any other view returns to its old value.
    const bool atEnd = bar->value() == bar->maximum();
    const int place = bar->value();
    logMemo_->setPlainText(QString::fromStdString(experiment.Log().Text()));
    bar->setValue(atEnd ? bar->maximum() : place);
    shownRevision_ = experiment.revisions().log;

    // With no reason given, both refused widgets are hidden and the log takes all the height.
    const bool refused = !experiment.RefusedLogReason().empty();
    refusedLabel_->setVisible(refused);
    refusedMemo_->setVisible(refused);
    widgets::SetPlainText(*refusedLabel_, QString::fromStdString(experiment.RefusedLogReason()));
    refusedMemo_->setPlainText(widgets::ShownText(QString::fromStdString(experiment.RefusedLog())));
}

} // namespace tav::gui::dialogs
