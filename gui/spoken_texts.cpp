// What assistive tools are told: the display in words, and the memos' new texts as they change,
// so that a screen reader speaks a new readout after a sweep or a cursor move.

#include "display_canvas.h"
#include "experiment/display_description.h"
#include "main_window.h"

#include <QAccessible>
#include <QPlainTextEdit>

namespace tav {

namespace {

QString ArrowTargetName(KeyTarget target) {
    switch (target) {
    case KeyTarget::Readout:
        return "readout cursor";
    case KeyTarget::ZeroTime:
        return "zero-time cursor";
    case KeyTarget::ZeroLevel0:
        return "zero level of channel 1";
    case KeyTarget::ZeroLevel1:
        return "zero level of channel 2";
    }
    return {};
}

} // namespace

void MainWindow::UpdateDisplayDescription() {
    pbDisplay->setAccessibleDescription(QString::fromStdString(DescribeDisplay(experiment_)) +
                                        "; arrow keys move the " +
                                        ArrowTargetName(view_.ArrowTarget));
}

void MainWindow::ShowAnnounced(QPlainTextEdit* memo, const QString& text) {
    const QString before = memo->toPlainText();
    if (before == text)
        return;
    memo->setPlainText(text);
    memo->setAccessibleDescription(text);
    QAccessibleTextUpdateEvent changed(memo, 0, before, text);
    QAccessible::updateAccessibility(&changed);
}

} // namespace tav
