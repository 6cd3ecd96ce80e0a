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
    meLog = readOnlyMemo(QStringLiteral("Experiment log"));
    layout->addWidget(meLog, 3);
    lbRefused = new QLabel(this);
    lbRefused->setWordWrap(true);
    lbRefused->setStyleSheet(QStringLiteral("color: #a00000;"));
    layout->addWidget(lbRefused);
    meRefused = readOnlyMemo(QStringLiteral("Log not taken over"));
    layout->addWidget(meRefused, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 360);
}

void LogViewer::ShowLog(const Experiment& experiment) {
    QScrollBar* bar = meLog->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    const int place = bar->value();
    meLog->setPlainText(QString::fromStdString(experiment.Log().Text()));
    bar->setValue(atEnd ? bar->maximum() : place);
    shownRevision_ = experiment.revisions().log;

    const bool refused = !experiment.RefusedLogReason().empty();
    lbRefused->setVisible(refused);
    meRefused->setVisible(refused);
    widgets::SetPlainText(*lbRefused, QString::fromStdString(experiment.RefusedLogReason()));
    meRefused->setPlainText(widgets::ShownText(QString::fromStdString(experiment.RefusedLog())));
}

} // namespace tav::gui::dialogs
