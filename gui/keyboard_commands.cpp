// The keyboard: the sweep key and record stepping that work wherever the focus is in the window,
// the order Tab visits the controls in, and the display's keys, which move the readout cursor,
// the zero-time cursor and the zero levels as dragging them does.

#include "display_canvas.h"
#include "display_math.h"
#include "main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace tav {

namespace {

constexpr int32_t ShiftStep = 10; // Shift with an arrow moves ten steps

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

} // namespace

void MainWindow::buildKeys() {
    auto windowKey = [this](const QString& name, const QKeySequence& key, auto handler) {
        auto* action = new QAction(name, this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
        return action;
    };
    SweepKey = windowKey("Do Sweep", QKeySequence(Qt::Key_F5), &MainWindow::SweepKeyPress);
    PriorRecord =
        windowKey("Previous Record", QKeySequence(Qt::Key_PageUp), [this] { StepRecord(-1); });
    NextRecord =
        windowKey("Next Record", QKeySequence(Qt::Key_PageDown), [this] { StepRecord(1); });
    FirstRecord =
        windowKey("First Record", QKeySequence(Qt::Key_Home), [this] { ShowRecordNumber(1); });
    LastRecord = windowKey("Last Record", QKeySequence(Qt::Key_End),
                           [this] { ShowRecordNumber(experiment_.NumRecords()); });

    bRecord->installEventFilter(new ClickOnReturn(bRecord));
    bRecord->setAccessibleDescription("Records a sweep; F5 does the same from anywhere");
    pbDisplay->keyHandler = [this](const QKeyEvent& key) { return pbDisplayKeyDown(key); };
    pbDisplay->setAccessibleDescription("No records");
    // Read-only texts are read by assistive tools, not visited by Tab.
    for (QPlainTextEdit* memo : {CursorMemo, meStatus}) {
        memo->setFocusPolicy(Qt::NoFocus);
        memo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    ScrollRecord->setFocusPolicy(Qt::TabFocus);
    setTabOrder();
}

// Down the left column, then the boxes above the display, the display and the playback group.
void MainWindow::setTabOrder() {
    const QWidget* order[] = {bRecord,     rbNoStim,     rbNerveStim, rbMuscleStim,
                              edAmplitude, edDuration,   edIdentLine, EdRecord,
                              pbDisplay,   ScrollRecord, edRecordNum, ckAutoErase};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

void MainWindow::SweepKeyPress() {
    if (bRecord->isEnabled() && !SweepRunning(experiment_.loopState()))
        bRecord->click();
}

void MainWindow::StepRecord(int32_t delta) {
    ShowRecordNumber(ScrollRecord->value() + delta);
}

void MainWindow::ShowRecordNumber(int32_t number) {
    const int32_t records = experiment_.NumRecords();
    if (records < 1 || !experiment_.AbandonSweep(AbandonReason::RecordKey))
        return;
    const int32_t wanted = std::clamp(number, 1, records);
    if (wanted != ScrollRecord->value())
        ScrollRecord->setValue(wanted); // asks for the record to be shown
}

bool MainWindow::pbDisplayKeyDown(const QKeyEvent& key) {
    const int32_t steps = key.modifiers().testFlag(Qt::ShiftModifier) ? ShiftStep : 1;
    switch (key.key()) {
    case Qt::Key_Left:
        StepTimeCursorKey(-steps);
        return true;
    case Qt::Key_Right:
        StepTimeCursorKey(steps);
        return true;
    case Qt::Key_Up:
        StepZeroLevelKey(steps);
        return true;
    case Qt::Key_Down:
        StepZeroLevelKey(-steps);
        return true;
    case Qt::Key_Space:
    case Qt::Key_C:
        ChooseNextKeyTarget();
        return true;
    default:
        return false;
    }
}

// Readout cursor, zero-time cursor, zero level of each channel, and round again.
void MainWindow::ChooseNextKeyTarget() {
    KeyTarget& target = view_.ArrowTarget;
    switch (target) {
    case KeyTarget::Readout:
        target = KeyTarget::ZeroTime;
        break;
    case KeyTarget::ZeroTime:
        target = KeyTarget::ZeroLevel0;
        break;
    case KeyTarget::ZeroLevel0:
        target = experiment_.NumChannels() > 1 ? KeyTarget::ZeroLevel1 : KeyTarget::Readout;
        break;
    case KeyTarget::ZeroLevel1:
        target = KeyTarget::Readout;
        break;
    }
    UpdateDisplayDescription();
}

// The chosen time cursor (the readout cursor while a zero level is chosen) moved by `samples`;
// the readout follows at the next tick.
void MainWindow::StepTimeCursorKey(int32_t samples) {
    if (!experiment_.AbandonSweep(AbandonReason::CursorKey))
        return;
    const TimeCursor cursor =
        view_.ArrowTarget == KeyTarget::ZeroTime ? TimeCursor::ZeroTime : TimeCursor::Readout;
    const int32_t previous = experiment_.StepTimeCursor(cursor, samples);
    const TChannel& ch0 = experiment_.Channels()[0];
    DrawTimeCursor(cursor == TimeCursor::Readout ? ch0.CursorIndex : ch0.ZeroIndex, previous,
                   cursor);
    experiment_.RequestReadout();
    pbDisplay->flush();
}

// The chosen zero level (channel 0's while a time cursor is chosen) moved by `rows` pixel rows.
void MainWindow::StepZeroLevelKey(int32_t rows) {
    if (!experiment_.AbandonSweep(AbandonReason::CursorKey))
        return;
    // A second channel's level chosen before a one-channel experiment was loaded is gone.
    const int channel =
        view_.ArrowTarget == KeyTarget::ZeroLevel1 && experiment_.NumChannels() > 1 ? 1 : 0;
    experiment_.setDragChannel(channel);
    const TChannel& ch = experiment_.Channels()[static_cast<size_t>(channel)];
    const int32_t previous = experiment_.StepZeroLevel(rows * CountsPerRow(ch));
    DrawZeroLevel(channel, previous); // removes the old line
    DrawZeroLevel(channel, ch.ADCZero);
    experiment_.RequestReadout();
    pbDisplay->flush();
}

} // namespace tav
