#include "status_panel.h"

#include "header_text_validator.h"
#include "widgets/pixel_font.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace tav::gui {

namespace {

// A read-only memo: read by assistive tools and selectable by the mouse, not visited by Tab.
QPlainTextEdit* AddMemo(QWidget* parent, const QString& name, const QString& text) {
    auto* memo = new QPlainTextEdit(text, parent);
    memo->setReadOnly(true);
    memo->setAccessibleName(name);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return memo;
}

// Shows `text` in a read-only memo and tells assistive tools that it changed.
void ShowAnnounced(QPlainTextEdit* memo, const QString& text) {
    const QString before = memo->toPlainText();
    if (before == text)
        return;
    memo->setPlainText(text);
    memo->setAccessibleDescription(text);
    QAccessibleTextUpdateEvent changed(memo, 0, before, text);
    QAccessible::updateAccessibility(&changed);
}

} // namespace

StatusPanel::StatusPanel(QWidget* client) : QObject(client) {
    const QFont narrow = PixelFont("Arial Narrow", 13);
    const QFont arial = PixelFont("Arial", 12);

    auto* cursorGroup = new QGroupBox(" Cursor ", client);
    cursorGroup->setFont(narrow);
    cursorGroup->setGeometry(8, 184, 129, 65);
    readoutMemo_ = AddMemo(cursorGroup, "Cursor readout", QString());
    readoutMemo_->setFont(PixelFont("Courier New", 13, true));
    readoutMemo_->setStyleSheet("color: blue;");
    readoutMemo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    readoutMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    readoutMemo_->setGeometry(8, 16, 113, 41);

    auto* drugsGroup = new QGroupBox(" Drugs / Ions ", client);
    drugsGroup->setFont(arial);
    drugsGroup->setGeometry(8, 256, 129, 137);
    statusMemo_ = AddMemo(drugsGroup, "Drug and ion status", QString());
    statusMemo_->setGeometry(8, 16, 113, 113);

    auto* commentLabel = new QLabel("Comments", client);
    commentLabel->setFont(arial);
    commentLabel->setGeometry(144, 8, 66, 16);
    commentBox_ = new QLineEdit(client);
    commentBox_->setFont(narrow);
    commentBox_->setAccessibleName("Comments");
    commentBox_->setValidator(
        new HeaderTextValidator([this] { emit characterRefused(); }, commentBox_));
    commentLabel->setBuddy(commentBox_);
    commentBox_->setGeometry(216, 8, 249, 24);
    connect(commentBox_, &QLineEdit::textChanged, this, &StatusPanel::commentEdited);
}

void StatusPanel::showReadout(const QString& text) {
    ShowAnnounced(readoutMemo_, text);
}

void StatusPanel::clearReadout() {
    readoutMemo_->setPlainText("\n");
}

QStringList StatusPanel::readoutLines() const {
    QStringList lines;
    for (const QString& line : readoutMemo_->toPlainText().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

void StatusPanel::showStatus(const QString& text) {
    ShowAnnounced(statusMemo_, text);
}

void StatusPanel::showComment(const QString& line, int room) {
    commentBox_->setMaxLength(std::max(room, 1));
    if (commentBox_->text() != line) {
        const QSignalBlocker quiet(commentBox_);
        commentBox_->setText(line);
    }
    if (commentBox_->text() != line)
        emit commentEdited();
}

std::string StatusPanel::comment() const {
    return commentBox_->text().toLatin1().toStdString();
}

QRect StatusPanel::commentBoxGeometry() const {
    return commentBox_->geometry();
}

int StatusPanel::bottom() const {
    return statusMemo_->parentWidget()->geometry().bottom();
}

QWidget* StatusPanel::commentBox() const {
    return commentBox_;
}

} // namespace tav::gui
