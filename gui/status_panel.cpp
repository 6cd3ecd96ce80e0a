/*
 * Builds the texts beside the display and keeps them current. Two read-only memos hold the cursor
 * readout and the drug and ion status. Both are changed through ShowAnnounced, which tells
 * assistive tools only when the text really differs. The Comments line edit is the one editable
 * part: a validator reports refused characters through characterRefused, and every change of its
 * text emits commentEdited. showComment puts the header's line into the box and reports when the
 * box could not hold it unchanged.
 */
#include "status_panel.h"

#include "experiment/experiment.h"
#include "header_text_validator.h"
#include "text_room.h"
#include "widgets/pixel_font.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tav::gui {

using widgets::PixelFont;

namespace {

// A read-only memo: read by assistive tools and selectable by the mouse, not visited by Tab.
QPlainTextEdit* AddMemo(QWidget* parent, const QString& name, const QString& text) {
    auto* memo = new QPlainTextEdit(text, parent);
    memo->setReadOnly(true);
    memo->setAccessibleName(name);
    // NoFocus keeps the memo out of the Tab order, and the interaction flags still let the mouse
    // select its text.
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return memo;
}

// Shows `text` in a read-only memo and tells assistive tools that it changed.
void ShowAnnounced(QPlainTextEdit* memo, const QString& text) {
    // An unchanged text returns early, so no accessibility event is sent. A changed one is
    // reported as a replacement of the whole old text starting at position 0.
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

    cursorGroup_ = new QGroupBox(" Cursor ", client);
    cursorGroup_->setFont(narrow);
    cursorGroup_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    readoutMemo_ = AddMemo(cursorGroup_, "Cursor readout", QString());
    readoutMemo_->setFont(PixelFont("Courier New", 13, true));
    readoutMemo_->setStyleSheet("color: blue;");
    readoutMemo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    readoutMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    readoutMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A time and the potentials of two channels, at the widest values the readout can show.
    KeepRoomFor(*readoutMemo_, {"T= 999.99 ms", "Vm= -888.88 mV", "Vm= -888.88 mV"});
    auto* cursorLayout = new QVBoxLayout(cursorGroup_);
    cursorLayout->setContentsMargins(6, 2, 6, 6);
    cursorLayout->addWidget(readoutMemo_, 0, Qt::AlignHCenter);

    drugsGroup_ = new QGroupBox(" Drugs / Ions ", client);
    drugsGroup_->setFont(arial);
    statusMemo_ = AddMemo(drugsGroup_, "Drug and ion status", QString());
    // An ignored horizontal hint stops long status lines from widening the panel. KeepLinesFor
    // keeps four lines of height.
    statusMemo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    KeepLinesFor(*statusMemo_, 4);
    auto* drugsLayout = new QVBoxLayout(drugsGroup_);
    drugsLayout->setContentsMargins(6, 2, 6, 6);
    drugsLayout->addWidget(statusMemo_);

    commentLabel_ = new QLabel("Comments", client);
    commentLabel_->setFont(arial);
    commentBox_ = new QLineEdit(client);
    commentBox_->setFont(narrow);
    commentBox_->setAccessibleName("Comments");
    // The validator is a child of the box, and its callback turns each refusal into the
    // characterRefused signal.
    commentBox_->setValidator(
        new HeaderTextValidator([this] { emit characterRefused(); }, commentBox_));
    commentLabel_->setBuddy(commentBox_);
    const std::string_view comment = Experiment::DefaultIdentLine();
    // Room::AtLeast sizes the box to fit at least the default comment line.
    KeepRoomFor(*commentBox_,
                QString::fromLatin1(comment.data(), static_cast<qsizetype>(comment.size())),
                Room::AtLeast);
    // textChanged also fires for programmatic setText, so showComment blocks it while setting the
    // box.
    connect(commentBox_, &QLineEdit::textChanged, this, &StatusPanel::commentEdited);
}

// For example, "t0" gives " Arrows: t0 ". The title is only set when it differs from the current
// one.
void StatusPanel::showArrowTarget(const QString& line) {
    const QString title = line.isEmpty() ? QString(" Cursor ") : " Arrows: " + line + " ";
    if (cursorGroup_->title() != title)
        cursorGroup_->setTitle(title);
}

void StatusPanel::showReadout(const QString& text) {
    ShowAnnounced(readoutMemo_, text);
}

void StatusPanel::clearReadout() {
    // This bypasses ShowAnnounced, so no accessibility event is sent. Because blank lines are
    // dropped, readoutLines then returns an empty list.
    readoutMemo_->setPlainText("\n");
}

QStringList StatusPanel::readoutLines() const {
    QStringList lines;
    // For example, "T= 1 ms\n\n Vm= 2 mV " gives the list "T= 1 ms" and "Vm= 2 mV".
    for (const QString& line : readoutMemo_->toPlainText().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

void StatusPanel::showStatus(const QString& text) {
    ShowAnnounced(statusMemo_, text);
}

void StatusPanel::showComment(const QString& line, int room) {
    // A room of 0 or less still allows 1 character. Lowering the maximum cuts a longer text
    // already in the box.
    commentBox_->setMaxLength(std::max(room, 1));
    if (commentBox_->text() != line) {
        const QSignalBlocker quiet(commentBox_);
        commentBox_->setText(line);
    }
    // This is compared after setting because the box may hold less than `line`. For example, a
    // 50-character line with room 40 keeps 40 characters, and commentEdited then makes the header
    // take the shortened text.
    if (commentBox_->text() != line)
        emit commentEdited();
}

std::string StatusPanel::comment() const {
    return commentBox_->text().toLatin1().toStdString();
}

QWidget* StatusPanel::cursorGroup() const {
    return cursorGroup_;
}

QWidget* StatusPanel::drugsGroup() const {
    return drugsGroup_;
}

QWidget* StatusPanel::commentLabel() const {
    return commentLabel_;
}

QWidget* StatusPanel::commentBox() const {
    return commentBox_;
}

} // namespace tav::gui
