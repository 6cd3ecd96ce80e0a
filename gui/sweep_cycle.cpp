// The main loop: one step of the experiment's loop state per 20 ms tick, and the display
// routines that lay out and clear the display and draw its cursor lines.

#include "display_canvas.h"
#include "display_math.h"
#include "main_window.h"
#include "text_numbers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace tav {

namespace {

// Each tick runs one step chosen by the experiment's loop state: start a sweep, plot a slice of
// samples, commit the finished record, show the selected record or the cursor readout, or do idle
// upkeep. SetDisplayFrame lays out the channel strips and time labels, and it runs before anything
// is plotted into them. Time cursors and zero levels are drawn in XOR mode with CursorGrey, so
// drawing the same line a second time removes it. view_.TimerBusy stops one tick from running
// inside another.
const QColor CursorGrey(128, 128, 128);

// A record's label as the student typed it: the file pads it with blanks (or zeros) to 16.
QString LabelWithoutPadding(const std::string& stored) {
    // Blanks and NUL bytes are both stripped from the end. For example, "Rec1" followed by twelve
    // blanks gives end 3 and the label "Rec1". A label of nothing but padding gives npos, which
    // gives an empty label.
    const size_t end = stored.find_last_not_of(std::string(" \0", 2));
    return QString::fromLatin1(stored.substr(0, end == std::string::npos ? 0 : end + 1));
}

} // namespace

// The button stays disabled only while a sweep runs; tick() enables it again.
void MainWindow::bRecordClick() {
    if (experiment_.RequestSweep())
        bRecord->setEnabled(false);
}

void MainWindow::tick() {
    // A message box shown during a step runs the event loop, and that can deliver another tick
    // here.
    if (view_.TimerBusy)
        return;
    // A double click that arrives while the button is recorded as held ends the drag. The
    // experiment is asked to show the record again, with MouseDrag as the reason, and its answer
    // is not needed.
    if (view_.DoubleClicked && view_.MouseIsDown) {
        view_.MouseIsDown = false;
        (void)experiment_.RequestRecordShown(AbandonReason::MouseDrag);
    }
    // The flag covers one tick only, so a later double click is not confused with this one.
    view_.DoubleClicked = false;
    // The flag is set before the step runs, so any tick delivered from inside the step returns at
    // once.
    view_.TimerBusy = true;
    // Exactly one step runs per tick. Any state other than these five falls to IdleWork.
    switch (experiment_.loopState()) {
    case LoopState::StartSweep:
        StartSweep();
        break;
    case LoopState::Sweep:
        SweepSlice();
        break;
    case LoopState::CommitRecord:
        CommitRecord();
        break;
    case LoopState::ShowRecord:
        ShowSelectedRecord();
        break;
    case LoopState::ShowCursor:
        ShowCursorReadout();
        break;
    default:
        IdleWork();
        break;
    }
    pbDisplay->flush();
    // The button is given back once no sweep runs: after its commit, or when anything else (a
    // drag, a dialog, a repaint) ended it.
    bRecord->setEnabled(!SweepRunning(experiment_.loopState()));
    view_.TimerBusy = false;
}

// The frame is laid out before the sweep starts, so the first samples map into the current strips.
void MainWindow::StartSweep() {
    SetDisplayFrame();
    experiment_.StartSweep();
}

// RunSlice hands each sample it produces to PlotSample.
void MainWindow::SweepSlice() {
    experiment_.RunSlice([this](const SweepSample& sample) { PlotSample(sample); });
}

// Draws one sample of the running sweep as a segment from the channel's last point; the first
// sample of a sweep erases the display.
void MainWindow::PlotSample(const SweepSample& sample) {
    const TChannels& channels = experiment_.Channels();
    // Erasing waits for the first sample, so the previous record stays on screen until new data
    // arrives.
    if (sample.first) {
        EraseDisplay();
        SetDisplayFrame();
        for (int ch = 0; ch < experiment_.NumChannels(); ++ch)
            DrawZeroLevel(ch, channels[static_cast<size_t>(ch)].ADCZero);
    }
    const TChannel& ch = channels[static_cast<size_t>(sample.channel)];
    // The value is held to the strip's range. With yMin -100 and yMax 100, a value of 150 is
    // plotted at 100, on the strip's edge.
    const double v = std::min<double>(std::max<double>(sample.value, ch.yMin), ch.yMax);
    const PlotMapping m = MappingOf(ch);
    const PixelPoint point{SampleColumn(m, sample.x), SampleRow(m, v)};
    PixelPoint& last = view_.LastPoint[static_cast<size_t>(sample.channel)];
    // A sample at x 0 starts a new trace, so no line runs from the previous sweep's last point.
    if (sample.x == 0)
        last = point;
    Canvas& c = canvas();
    c.setPenColor(look_.traceColor(ch.Color));
    c.setPenWidth(look_.traceWidth());
    c.polyline(QPoint(last.x, last.y), QPoint(point.x, point.y));
    last = point;
}

void MainWindow::CommitRecord() {
    // A sweep the work file cannot take is not counted; the student has been told why.
    const FileResult committed =
        experiment_.CommitRecord(EdRecord->text().toLatin1().toStdString());
    // On this failure the scroll bar and record count are left as they were.
    if (FailedWith(committed, FileFailure::RecordNotWritten))
        return;
    const int32_t records = experiment_.NumRecords();
    // The range becomes 1 to the record count, with the newest record selected. For 5 records the
    // range is 1..5, the value is 5, and the label reads " Rec. 5 ".
    ScrollRecord->setMaximum(records);
    ScrollRecord->setMinimum(1);
    ScrollRecord->setValue(ScrollRecord->maximum());
    edRecordNum->setText(QString::fromStdString(FormatText(" Rec. %d ", {1.0L * records})));
    RecordsChanged();
}

void MainWindow::ShowSelectedRecord() {
    const int32_t records = experiment_.NumRecords();
    // With no records the frame is drawn empty and the scroll bar is disabled.
    if (records < 1) {
        EraseDisplay();
        SetDisplayFrame();
        edRecordNum->setText("No Records ");
        ScrollRecord->setEnabled(false);
        UpdateDisplayDescription();
    } else {
        ScrollRecord->setEnabled(true);
        // The scroll bar's value picks the record. The auto-erase box decides whether earlier
        // traces are cleared.
        experiment_.SelectRecord(ScrollRecord->value(), ckAutoErase->isChecked());
        SetDisplayFrame();
        ShowRecords();
        EdRecord->setText(LabelWithoutPadding(experiment_.AnalysisBlock().Ident));
        edRecordNum->setText(QString::fromStdString(FormatText(
            " Rec. %d/%d ", {1.0L * experiment_.WorkHeader().CurrentRecord, 1.0L * records})));
        view_.MouseIsDown = false;
    }
    ShowIdentLine();
    // The ShowRecord step is ended in both branches, so the loop moves on even when there are no
    // records.
    experiment_.StepDone(LoopState::ShowRecord);
}

void MainWindow::ShowCursorReadout() {
    const CursorReadout readout = experiment_.ReadCursor();
    QStringList lines;
    // The time arrives in seconds: 0.01234 s becomes "T= 12.34 ms".
    lines << QString::fromStdString(FormatText("T= %5.2f ms", {readout.time * 1000.0L}));
    // One voltage line is added for each channel in the readout.
    for (int32_t i = 0; i < readout.channels; ++i)
        lines << QString::fromStdString(
            FormatText("Vm= %5.2f mV", {1.0L * readout.values[static_cast<size_t>(i)]}));
    ShowAnnounced(CursorMemo, lines.join('\n'));
    UpdateDisplayDescription();
    experiment_.StepDone(LoopState::ShowCursor);
}

void MainWindow::IdleWork() {
    // The scroll bar's enabled state follows whether any records exist. It is changed only when it
    // differs.
    const int32_t records = experiment_.NumRecords();
    if (ScrollRecord->isEnabled() && records < 1)
        ScrollRecord->setEnabled(false);
    else if (!ScrollRecord->isEnabled() && records > 0)
        ScrollRecord->setEnabled(true);
    // A changed header is written on each idle tick, and the result goes to Check.
    Check(experiment_.WriteChangedHeader());
    RefreshLogViewer();
}

void MainWindow::SetDisplayFrame() {
    TChannels& channels = experiment_.Channels();
    LayoutStrips(channels, pbDisplay->width(), pbDisplay->height(), experiment_.NumChannels());
    const int labelTop = pbDisplay->y() + pbDisplay->height() + 2;
    // xMin and xMax count samples, and dt converts them to milliseconds. With a dt of 0.0001 and
    // an xMax of 1000, the right-hand label reads "100 ms".
    const double msPerSample = static_cast<double>(experiment_.AnalysisBlock().dt) * 1000.0;
    lbTMin->setText(QString::fromStdString(
        FormatText("%5.4g ms", {static_cast<long double>(channels[0].xMin * msPerSample)})));
    lbTMax->setText(QString::fromStdString(
        FormatText("%5.4g ms", {static_cast<long double>(channels[0].xMax * msPerSample)})));
    lbTMin->adjustSize();
    lbTMax->adjustSize();
    lbTMin->move(pbDisplay->x(), labelTop);
    // The right label's right edge lines up with the display's right edge.
    lbTMax->move(pbDisplay->x() + pbDisplay->width() - lbTMax->width(), labelTop);
    DrawChannelNames();
}

void MainWindow::DrawChannelNames() {
    Canvas& c = canvas();
    c.setFont("Arial", look_.textSize(8));
    for (int32_t i = 0; i < experiment_.NumChannels(); ++i) {
        const TChannel& ch = experiment_.Channels()[static_cast<size_t>(i)];
        // Each name is drawn at the left edge of its strip. Its top sits at the strip's vertical
        // middle.
        c.textOut(ch.Left, (ch.Top + ch.Bottom) / 2, " " + QString::fromLatin1(ch.Name));
    }
}

void MainWindow::EraseDisplay() {
    canvas().fillRect(QRect(0, 0, pbDisplay->width(), pbDisplay->height()), Qt::white);
}

// A previous index of 0 or more redraws the old line in XOR, which erases it, before the new line
// is drawn. Only a ZeroTime cursor moves the label, and the label is hidden when the line falls
// outside the plot area.
void MainWindow::DrawTimeCursor(int32_t index, int32_t previous, TimeCursor label) {
    Canvas& c = canvas();
    SavedPen saved(c);
    c.setPenMode(PenMode::Xor);
    c.setPenColor(CursorGrey);
    c.setPenWidth(look_.lineWidth());
    const PlotMapping m = MappingOf(experiment_.Channels()[0]);
    const int bottom = pbDisplay->y() + pbDisplay->height();
    if (previous >= 0) {
        const int x = SampleColumn(m, previous);
        c.polyline(QPoint(x, bottom), QPoint(x, 0));
    }
    const int x = SampleColumn(m, index);
    c.polyline(QPoint(x, bottom), QPoint(x, 0));
    if (label == TimeCursor::ZeroTime) {
        if (x < m.Left || x > m.Right) {
            lbZeroCursor->hide();
        } else {
            lbZeroCursor->move(AddPixels(x, pbDisplay->x()),
                               pbDisplay->y() + pbDisplay->height() + 2);
            lbZeroCursor->show();
        }
    }
}

void MainWindow::DrawZeroLevel(int channel, int32_t level) {
    Canvas& c = canvas();
    SavedPen saved(c);
    c.setPenMode(PenMode::Xor);
    c.setPenColor(CursorGrey);
    c.setPenWidth(look_.lineWidth());
    // Only two channel strips can be addressed. For example, channel 3 draws on channel 1's strip.
    const TChannel& ch = experiment_.Channels()[static_cast<size_t>(std::clamp(channel, 0, 1))];
    const int y = ZeroLevelRow(MappingOf(ch), level);
    c.polyline(QPoint(ch.Left, y), QPoint(ch.Right, y));
}

} // namespace tav
