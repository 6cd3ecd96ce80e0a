/*
 * Builds and runs the recording and playback controls. The constructor makes the widgets on the
 * client, wires keyboard filters into them and forwards their Qt signals as RecordBar's own
 * signals. The window then feeds state back through showSweeping, showSelected, showRecorded and
 * showNoRecords. These setters block the scroll bar's signals while it is moved, so showing a
 * record never asks for it again. The accessors hand back the widgets for the window's layout and
 * Tab order.
 */
#include "record_bar.h"

#include "text/text_numbers.h"
#include "text_room.h"
#include "widgets/pixel_font.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tav::gui {

using widgets::PixelFont;

namespace {

// Red button text, leaving the style's disabled look alone.
void SetEnabledTextColor(QWidget* w, const QColor& color) {
    // Only the Active and Inactive groups get the colour, so the Disabled group keeps the style's
    // own greyed text.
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
        // Return and Enter are consumed by returning true; every other event goes on to the base
        // filter.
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

// The scroll bar's arrow keys step through the records: Left and Up to the one before, Right and
// Down to the next.
class StepOnArrows : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* bar = qobject_cast<QScrollBar*>(watched);
        if (bar != nullptr && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Any other key gives step 0. For example Up on record 5 sets the value to 4, and
            // Right sets it to 6.
            const int step = key == Qt::Key_Left || key == Qt::Key_Up      ? -1
                             : key == Qt::Key_Right || key == Qt::Key_Down ? 1
                                                                           : 0;
            if (step != 0) {
                // setValue emits valueChanged, so a step reaches recordChosen just as a drag does.
                bar->setValue(bar->value() + step); // held within the records
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

RecordBar::RecordBar(QWidget* client) : QObject(client) {
    const QFont narrow = PixelFont("Arial Narrow", 13);
    sweepGroup_ = new QGroupBox("Record", client);
    sweepGroup_->setFont(narrow);
    sweepGroup_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The button and spin boxes are made without a parent; the layouts below place them in
    // sweepGroup_, which then owns them.
    sweepButton_ = new QPushButton("Do Sweep");
    sweepButton_->setFont(PixelFont("Arial", 13, true));
    SetEnabledTextColor(sweepButton_, Qt::red);
    // The filter is a child of the button, so it lives exactly as long as the button.
    sweepButton_->installEventFilter(new ClickOnReturn(sweepButton_));
    sweepButton_->setAccessibleDescription(
        "Records as many sweeps as Repeat says; F5 does the same from anywhere, Esc stops them");
    repeatBox_ = new QSpinBox;
    // At least one sweep, so "Do Sweep" always records something.
    repeatBox_->setRange(1, SweepTrain::MaxCount);
    repeatBox_->setAccessibleName("Repeat");
    intervalBox_ = new QDoubleSpinBox;
    // From 0 s up to SweepTrain::MaxInterval, in half-second steps, shown with one decimal and
    // starting at 1.0 s.
    intervalBox_->setRange(0, SweepTrain::MaxInterval);
    intervalBox_->setDecimals(1);
    intervalBox_->setSingleStep(0.5);
    intervalBox_->setValue(1.0);
    intervalBox_->setSuffix(" s");
    intervalBox_->setAccessibleName("Interval");
    intervalBox_->setAccessibleDescription("Seconds from the start of one sweep to the next");
    auto* sweepLayout = new QVBoxLayout(sweepGroup_);
    sweepLayout->setContentsMargins(6, 2, 6, 6);
    sweepLayout->addWidget(sweepButton_);
    auto* trainLayout = new QGridLayout;
    const std::pair<const char*, QWidget*> labels[] = {{"Re&peat", repeatBox_},
                                                       {"In&terval", intervalBox_}};
    // The row counter is declared in the loop's init statement: Repeat goes in row 0 and Interval
    // in row 1, each label left of its box. The & in each text makes Alt with that letter move
    // focus to the buddy box.
    for (int row = 0; const auto& [text, box] : labels) {
        auto* label = new QLabel(text);
        label->setBuddy(box);
        trainLayout->addWidget(label, row, 0);
        trainLayout->addWidget(box, row++, 1);
    }
    sweepLayout->addLayout(trainLayout);

    // It starts with a single blank rather than empty.
    labelBox_ = new QLineEdit(" ", client);
    labelBox_->setFont(narrow);
    labelBox_->setAccessibleName("Record ident");
    labelBox_->setMaxLength(16); // what the analysis block keeps
    // Room for most labels; the longest scroll.
    KeepRoomFor(*labelBox_, QStringLiteral("0123456789ab"));

    playbackGroup_ = new QGroupBox(" Playback ", client);
    playbackGroup_->setFont(PixelFont("Arial", 12));
    playbackGroup_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    recordScrollBar_ = new QScrollBar(Qt::Horizontal);
    recordScrollBar_->setAccessibleName("Record");
    // Records count from 1. The maximum keeps the slider's default until showPosition sets the
    // range.
    recordScrollBar_->setMinimum(1);
    recordScrollBar_->setValue(1);
    // The scroll bar cannot be focused by a mouse click, only by Tab, so the arrow-key stepping
    // works only after tabbing to it.
    recordScrollBar_->setFocusPolicy(Qt::TabFocus);
    recordScrollBar_->installEventFilter(new StepOnArrows(recordScrollBar_));
    recordScrollBar_->setMinimumWidth(113);
    recordNumberBox_ = new QLineEdit;
    recordNumberBox_->setAccessibleName("Record number");
    recordNumberBox_->installEventFilter(new SelectAllOnFocus(recordNumberBox_));
    // Room for counts of up to three digits in the " Rec. n/N " form.
    KeepRoomFor(*recordNumberBox_, QStringLiteral(" Rec. 999/999 "));
    autoEraseBox_ = new QCheckBox("Display Auto Erase");
    autoEraseBox_->setChecked(true);
    auto* playbackRow = new QHBoxLayout(playbackGroup_);
    playbackRow->setContentsMargins(6, 2, 6, 6);
    playbackRow->addWidget(recordScrollBar_, 0, Qt::AlignVCenter);
    playbackRow->addWidget(recordNumberBox_, 0, Qt::AlignVCenter);
    playbackRow->addWidget(autoEraseBox_, 0, Qt::AlignVCenter);

    // Each widget signal is forwarded straight to a RecordBar signal, except the record number
    // box, whose text chooseTypedRecord must first turn into a number.
    connect(sweepButton_, &QPushButton::clicked, this, &RecordBar::sweepRequested);
    connect(recordScrollBar_, &QScrollBar::valueChanged, this, &RecordBar::recordChosen);
    connect(recordNumberBox_, &QLineEdit::returnPressed, this, &RecordBar::chooseTypedRecord);
    connect(labelBox_, &QLineEdit::returnPressed, this, &RecordBar::labelEntered);
    connect(autoEraseBox_, &QCheckBox::toggled, this, &RecordBar::autoEraseChanged);
}

// For example, a train repeating with current 2 of count 5 shows an enabled "Stop" and the title "
// Sweep 2 of 5 ". A single sweep that is running shows a disabled "Do Sweep".
void RecordBar::showSweeping(bool sweepRunning, const SweepTrain& train) {
    const bool stoppable = train.repeating();
    sweepButton_->setText(stoppable ? "Stop" : "Do Sweep");
    sweepButton_->setEnabled(stoppable || !sweepRunning);
    sweepGroup_->setTitle(stoppable
                              ? QString(" Sweep %1 of %2 ").arg(train.current()).arg(train.count())
                              : QString("Record"));
}

int32_t RecordBar::repeatCount() const {
    return repeatBox_->value();
}

double RecordBar::interval() const {
    return intervalBox_->value();
}

QList<QWidget*> RecordBar::repeatTabOrder() const {
    return {repeatBox_, intervalBox_};
}

bool RecordBar::sweepEnabled() const {
    return sweepButton_->isEnabled();
}

bool RecordBar::autoErase() const {
    return autoEraseBox_->isChecked();
}

std::string RecordBar::label() const {
    // Characters outside Latin-1 do not survive this conversion.
    return labelBox_->text().toLatin1().toStdString();
}

void RecordBar::showLabel(const QString& label) {
    labelBox_->setText(label);
}

// The range and value stay as they were; only the text and the enabled state change.
void RecordBar::showNoRecords() {
    recordNumberBox_->setText("No Records ");
    recordScrollBar_->setEnabled(false);
}

void RecordBar::showPosition(int32_t selected, int32_t count) {
    // Blocking is needed because setRange and setValue would emit valueChanged, and so
    // recordChosen, for a record that is only being shown.
    const QSignalBlocker quiet(recordScrollBar_);
    // With count 0 the range is 1..1, so the minimum never exceeds the maximum. setValue then
    // clamps `selected`, so selected 0 with count 0 leaves the bar on 1.
    recordScrollBar_->setRange(1, std::max(count, 1));
    recordScrollBar_->setValue(selected);
}

// For example, selected 3 of count 10 puts the bar on 3 and shows " Rec. 3/10 ". The bar is
// disabled when count is 0.
void RecordBar::showSelected(int32_t selected, int32_t count) {
    showPosition(selected, count);
    recordScrollBar_->setEnabled(count > 0);
    recordNumberBox_->setText(
        QString::fromStdString(FormatText(" Rec. %d/%d ", {1.0L * selected, 1.0L * count})));
}

// For example, count 4 puts the bar on record 4, the last one, and shows " Rec. 4 ".
void RecordBar::showRecorded(int32_t count) {
    showPosition(count, count);
    recordScrollBar_->setEnabled(count > 0);
    recordNumberBox_->setText(QString::fromStdString(FormatText(" Rec. %d ", {1.0L * count})));
}

int32_t RecordBar::chosenRecord() const {
    return recordScrollBar_->value();
}

// The number ExtractInt finds in the box's text is emitted as it is, without being checked against
// the scroll bar's range.
void RecordBar::chooseTypedRecord() {
    emit recordChosen(ExtractInt(recordNumberBox_->text().toLatin1().toStdString()));
}

QWidget* RecordBar::sweepGroup() const {
    return sweepGroup_;
}

QWidget* RecordBar::playbackGroup() const {
    return playbackGroup_;
}

QWidget* RecordBar::sweepButton() const {
    return sweepButton_;
}

QWidget* RecordBar::labelBox() const {
    return labelBox_;
}

// The scroll bar, the record number box, then the check box, matching their order in the playback
// row.
QList<QWidget*> RecordBar::playbackTabOrder() const {
    return {recordScrollBar_, recordNumberBox_, autoEraseBox_};
}

} // namespace tav::gui
