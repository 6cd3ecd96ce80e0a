#include "record_bar.h"

#include "text_numbers.h"
#include "widgets/pixel_font.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

namespace tav::gui {

namespace {

// Red button text, leaving the style's disabled look alone.
void SetEnabledTextColor(QWidget* w, const QColor& color) {
    QPalette palette = w->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, color);
    w->setPalette(palette);
}

// Clicks the button on Return or Enter while it has focus; Space it handles itself.
class ClickOnReturn : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* button = qobject_cast<QPushButton*>(watched);
            if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Selects an edit box's whole text when it gets focus, so what is typed replaces it. Deferred,
// because the mouse press that gave the focus places the text cursor afterwards.
class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

RecordBar::RecordBar(QWidget* client) : QObject(client) {
    const QFont narrow = PixelFont("Arial Narrow", 13);
    sweepGroup_ = new QGroupBox("Record", client);
    sweepGroup_->setFont(narrow);
    sweepGroup_->setGeometry(8, 0, 129, 49);
    sweepButton_ = new QPushButton("Do Sweep", sweepGroup_);
    sweepButton_->setFont(PixelFont("Arial", 13, true));
    SetEnabledTextColor(sweepButton_, Qt::red);
    sweepButton_->setGeometry(8, 16, 113, 25);
    sweepButton_->installEventFilter(new ClickOnReturn(sweepButton_));
    sweepButton_->setAccessibleDescription("Records a sweep; F5 does the same from anywhere");

    labelBox_ = new QLineEdit(" ", client);
    labelBox_->setFont(narrow);
    labelBox_->setAccessibleName("Record ident");
    labelBox_->setMaxLength(16); // what the analysis block keeps
    labelBox_->setGeometry(472, 8, 97, 24);

    playbackGroup_ = new QGroupBox(" Playback ", client);
    playbackGroup_->setFont(PixelFont("Arial", 12));
    playbackGroup_->setGeometry(200, 352, 353, 49);
    recordScrollBar_ = new QScrollBar(Qt::Horizontal, playbackGroup_);
    recordScrollBar_->setAccessibleName("Record");
    recordScrollBar_->setMinimum(1);
    recordScrollBar_->setValue(1);
    recordScrollBar_->setFocusPolicy(Qt::TabFocus);
    recordScrollBar_->setGeometry(8, 16, 113, 17);
    recordNumberBox_ = new QLineEdit(playbackGroup_);
    recordNumberBox_->setAccessibleName("Record number");
    recordNumberBox_->installEventFilter(new SelectAllOnFocus(recordNumberBox_));
    recordNumberBox_->setGeometry(128, 16, 81, 23);
    autoEraseBox_ = new QCheckBox("Display Auto Erase", playbackGroup_);
    autoEraseBox_->setChecked(true);
    autoEraseBox_->setGeometry(216, 16, 129, 17);

    connect(sweepButton_, &QPushButton::clicked, this, &RecordBar::sweepRequested);
    connect(recordScrollBar_, &QScrollBar::valueChanged, this, &RecordBar::recordChosen);
    connect(recordNumberBox_, &QLineEdit::returnPressed, this, &RecordBar::chooseTypedRecord);
    connect(labelBox_, &QLineEdit::returnPressed, this, &RecordBar::labelEntered);
    connect(autoEraseBox_, &QCheckBox::toggled, this, &RecordBar::autoEraseChanged);
}

void RecordBar::setSweepEnabled(bool enabled) {
    sweepButton_->setEnabled(enabled);
}

bool RecordBar::sweepEnabled() const {
    return sweepButton_->isEnabled();
}

bool RecordBar::autoErase() const {
    return autoEraseBox_->isChecked();
}

std::string RecordBar::label() const {
    return labelBox_->text().toLatin1().toStdString();
}

void RecordBar::showLabel(const QString& label) {
    labelBox_->setText(label);
}

void RecordBar::showNoRecords() {
    recordNumberBox_->setText("No Records ");
    recordScrollBar_->setEnabled(false);
}

void RecordBar::showPosition(int32_t selected, int32_t count) {
    const QSignalBlocker quiet(recordScrollBar_);
    recordScrollBar_->setRange(1, std::max(count, 1));
    recordScrollBar_->setValue(selected);
}

void RecordBar::showSelected(int32_t selected, int32_t count) {
    showPosition(selected, count);
    recordScrollBar_->setEnabled(count > 0);
    recordNumberBox_->setText(
        QString::fromStdString(FormatText(" Rec. %d/%d ", {1.0L * selected, 1.0L * count})));
}

void RecordBar::showRecorded(int32_t count) {
    showPosition(count, count);
    recordScrollBar_->setEnabled(count > 0);
    recordNumberBox_->setText(QString::fromStdString(FormatText(" Rec. %d ", {1.0L * count})));
}

int32_t RecordBar::chosenRecord() const {
    return recordScrollBar_->value();
}

void RecordBar::chooseTypedRecord() {
    emit recordChosen(ExtractInt(recordNumberBox_->text().toLatin1().toStdString()));
}

QRect RecordBar::sweepGroupGeometry() const {
    return sweepGroup_->geometry();
}

QRect RecordBar::labelBoxGeometry() const {
    return labelBox_->geometry();
}

QSize RecordBar::playbackSize() const {
    return playbackGroup_->size();
}

void RecordBar::movePlayback(QPoint topLeft) {
    playbackGroup_->move(topLeft);
}

QWidget* RecordBar::sweepButton() const {
    return sweepButton_;
}

QWidget* RecordBar::labelBox() const {
    return labelBox_;
}

QList<QWidget*> RecordBar::playbackTabOrder() const {
    return {recordScrollBar_, recordNumberBox_, autoEraseBox_};
}

} // namespace tav::gui
