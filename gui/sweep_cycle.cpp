// The main loop: one step of LoopState per 20 ms tick.

#include "display_canvas.h"
#include "display_math.h"
#include "files/new_experiment.h"
#include "files/work_file_messages.h"
#include "main_window.h"
#include "model/sweep.h"
#include "text_numbers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace tav {

namespace {

const QColor CursorGrey(128, 128, 128);

bool SweepRunning(uint8_t loopState) {
    return loopState == lsStartSweep || loopState == lsSweep || loopState == lsCommitRecord;
}

QColor ColorOf(uint32_t rgb) {
    return QColor::fromRgb(rgb);
}

} // namespace

void MainWindow::bRecordClick() {
    state_.LoopState = lsStartSweep;
    bRecord->setEnabled(false);
}

void MainWindow::Timer1Timer() {
    ProgramState& s = state_;
    if (s.TimerBusy)
        return;
    if (s.DoubleClicked && s.MouseIsDown) {
        s.MouseIsDown = false;
        s.LoopState = lsShowRecord;
    }
    s.DoubleClicked = false;
    s.TimerBusy = true;
    switch (s.LoopState) {
    case lsStartSweep:
        StartSweep();
        break;
    case lsSweep:
        SweepSlice();
        break;
    case lsCommitRecord:
        CommitRecord();
        break;
    case lsShowRecord:
        ShowSelectedRecord();
        break;
    case lsShowCursor:
        ShowCursorReadout();
        break;
    default:
        IdleWork();
        break;
    }
    pbDisplay->flush();
    // A sweep ended by anything but its commit (a drag, a dialog, a repaint) gives the button
    // back.
    bRecord->setEnabled(!SweepRunning(s.LoopState));
    s.TimerBusy = false;
}

void MainWindow::StartSweep() {
    ProgramState& s = state_;
    SetDisplayFrame();
    std::fill(s.SampleBuffer.begin(), s.SampleBuffer.end(), EmptySample);
    SetSweepCalibration(s.WorkHeader, s.Channels);
    s.SweepX = 0.0f;
    s.SweepXStep = 1.0f;
    s.SweepPos = 1;
    s.SweepChannel = s.WorkHeader.NumChannels - 1;
    s.Model.SampleIndex = 0;
    s.LoopState = lsSweep;
}

void MainWindow::SweepSlice() {
    ProgramState& s = state_;
    TFileHeader& h = s.WorkHeader;
    SimulateSweep(s.Model, s.Rng, stimulusSettings(), h, s.Channels[0].ADCScale, s.SampleBuffer);
    Canvas& c = canvas();
    const int32_t end = static_cast<int32_t>(s.SampleBuffer.size());
    while (s.LoopState == lsSweep && s.SweepPos < end &&
           s.SampleBuffer[static_cast<size_t>(s.SweepPos)] != EmptySample) {
        if (s.SweepPos == 1) {
            EraseDisplay();
            SetDisplayFrame();
            for (int ch = 0; ch < h.NumChannels; ++ch)
                DrawZeroLevel(ch, s.Channels[static_cast<size_t>(ch)].ADCZero);
        }
        const int channel = std::clamp(s.SweepChannel, 0, 1);
        const TChannel& ch = s.Channels[static_cast<size_t>(channel)];
        double v = s.SampleBuffer[static_cast<size_t>(s.SweepPos - 1)];
        v = std::min<double>(std::max<double>(v, ch.yMin), ch.yMax);
        const PlotMapping m = MappingOf(ch);
        const PixelPoint point{SampleColumn(m, s.SweepX), SampleRow(m, v)};
        PixelPoint& last = s.LastPoint[static_cast<size_t>(channel)];
        if (s.SweepX == 0)
            last = point;
        c.setPenColor(ColorOf(ch.Color));
        c.polyline(QPoint(last.x, last.y), QPoint(point.x, point.y));
        last = point;
        ++s.SweepPos;
        if (--s.SweepChannel < 0) {
            s.SweepChannel = h.NumChannels - 1;
            s.SweepX += s.SweepXStep;
        }
        if (s.SweepPos >= h.NumRecordSamples)
            s.LoopState = lsCommitRecord;
    }
}

void MainWindow::CommitRecord() {
    ProgramState& s = state_;
    TFileHeader& h = s.WorkHeader;
    bRecord->setEnabled(true);
    FillCommittedBlock(s.AnalysisBlock, h, s.Channels, h.NumRecords + 1, s.Model.Dt,
                       EdRecord->text().toLatin1().toStdString());
    // A sweep the file cannot take is not counted: the display returns to the selected record
    // and the next sweep gets the same number.
    const WriteOutcome stored = AppendRecord(h, s.AnalysisBlock, s.SampleBuffer);
    if (!stored.ok()) {
        s.LoopState = lsShowRecord;
        Warn(SweepNotRecordedMessage(stored.error));
        return;
    }
    WriteWorkHeader();
    ScrollRecord->setMaximum(h.NumRecords);
    ScrollRecord->setMinimum(1);
    ScrollRecord->setValue(ScrollRecord->maximum());
    edRecordNum->setText(QString::fromStdString(FormatText(" Rec. %d ", {1.0L * h.NumRecords})));
    h.CurrentRecord = h.NumRecords;
    h.Unsaved = true;
    s.LoopState = lsShowRecord;
}

void MainWindow::ShowSelectedRecord() {
    ProgramState& s = state_;
    TFileHeader& h = s.WorkHeader;
    if (h.NumRecords < 1) {
        EraseDisplay();
        SetDisplayFrame();
        edRecordNum->setText("No Records ");
        ScrollRecord->setEnabled(false);
        s.LoopState = lsIdle;
    } else {
        ScrollRecord->setEnabled(true);
        h.CurrentRecord = ScrollRecord->value();
        SetDisplayFrame();
        SelectForDisplay(s.DisplayList, h.CurrentRecord, ckAutoErase->isChecked());
        ShowRecords();
        EdRecord->setText(LabelWithoutPadding(s.AnalysisBlock.Ident));
        edRecordNum->setText(QString::fromStdString(
            FormatText(" Rec. %d/%d ", {1.0L * h.CurrentRecord, 1.0L * h.NumRecords})));
        s.LoopState = lsShowCursor;
        s.MouseIsDown = false;
    }
    ShowIdentLine();
    bRecord->setEnabled(true);
}

void MainWindow::ShowCursorReadout() {
    ProgramState& s = state_;
    const int32_t n = std::clamp(s.WorkHeader.NumChannels, 1, 2);
    TChannel& ch0 = s.Channels[0];
    ch0.CursorTime = static_cast<float>(static_cast<double>(ch0.CursorIndex - ch0.ZeroIndex) *
                                        s.AnalysisBlock.dt);
    QStringList lines;
    lines << QString::fromStdString(FormatText("T= %5.2f ms", {ch0.CursorTime * 1000.0L}));
    for (int32_t i = 0; i < n; ++i) {
        TChannel& ch = s.Channels[static_cast<size_t>(i)];
        ch.CursorTime = ch0.CursorTime;
        const int64_t position = static_cast<int64_t>(ch0.CursorIndex) * n + n - 1 - i;
        const int16_t sample =
            position >= 0 && position < static_cast<int64_t>(s.SampleBuffer.size())
                ? s.SampleBuffer[static_cast<size_t>(position)]
                : int16_t{0};
        ch.CursorValue =
            static_cast<float>((static_cast<double>(sample) - ch.ADCZero) * ch.ADCScale);
        lines << QString::fromStdString(FormatText("Vm= %5.2f mV", {1.0L * ch.CursorValue}));
    }
    CursorMemo->setPlainText(lines.join('\n'));
    s.LoopState = lsIdle;
}

void MainWindow::IdleWork() {
    ProgramState& s = state_;
    if (ScrollRecord->isEnabled() && s.WorkHeader.NumRecords < 1)
        ScrollRecord->setEnabled(false);
    else if (!ScrollRecord->isEnabled() && s.WorkHeader.NumRecords > 0)
        ScrollRecord->setEnabled(true);
    if (s.WorkHeader.SaveHeader) {
        WriteWorkHeader();
        s.WorkHeader.SaveHeader = false;
    }
}

void MainWindow::WriteWorkHeader() {
    const WriteOutcome written = StoreFileHeader(state_.WorkHeader, state_.Channels, warningSink());
    const bool toldAlready = headerWriteFailing_;
    headerWriteFailing_ = !written.ok();
    if (headerWriteFailing_ && !toldAlready)
        Warn(WorkHeaderNotWrittenMessage(written.error));
}

void MainWindow::SetDisplayFrame() {
    ProgramState& s = state_;
    const int32_t n = std::clamp(s.WorkHeader.NumChannels, 1, 2);
    LayoutStrips(s.Channels, pbDisplay->width(), pbDisplay->height(), n);
    const int labelTop = pbDisplay->y() + pbDisplay->height() + 2;
    const double msPerSample = static_cast<double>(s.AnalysisBlock.dt) * 1000.0;
    lbTMin->setText(QString::fromStdString(
        FormatText("%5.4g ms", {static_cast<long double>(s.Channels[0].xMin * msPerSample)})));
    lbTMax->setText(QString::fromStdString(
        FormatText("%5.4g ms", {static_cast<long double>(s.Channels[0].xMax * msPerSample)})));
    lbTMin->adjustSize();
    lbTMax->adjustSize();
    lbTMin->move(pbDisplay->x(), labelTop);
    lbTMax->move(pbDisplay->x() + pbDisplay->width() - lbTMax->width(), labelTop);
    DrawChannelNames();
}

void MainWindow::DrawChannelNames() {
    const int32_t n = std::clamp(state_.WorkHeader.NumChannels, 1, 2);
    Canvas& c = canvas();
    c.setFont("Arial", 8);
    for (int32_t i = 0; i < n; ++i) {
        const TChannel& ch = state_.Channels[static_cast<size_t>(i)];
        c.textOut(ch.Left, (ch.Top + ch.Bottom) / 2, " " + QString::fromLatin1(ch.Name));
    }
}

void MainWindow::EraseDisplay() {
    canvas().fillRect(QRect(0, 0, pbDisplay->width(), pbDisplay->height()), Qt::white);
}

void MainWindow::DrawTimeCursor(int32_t index, int32_t previous, const QString& label) {
    Canvas& c = canvas();
    SavedPen saved(c);
    c.setPenMode(PenMode::Xor);
    c.setPenColor(CursorGrey);
    const PlotMapping m = MappingOf(state_.Channels[0]);
    const int bottom = pbDisplay->y() + pbDisplay->height();
    if (previous >= 0) {
        const int x = SampleColumn(m, previous);
        c.polyline(QPoint(x, bottom), QPoint(x, 0));
    }
    const int x = SampleColumn(m, index);
    c.polyline(QPoint(x, bottom), QPoint(x, 0));
    if (label == "0") {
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
    const TChannel& ch = state_.Channels[static_cast<size_t>(std::clamp(channel, 0, 1))];
    const int y = ZeroLevelRow(MappingOf(ch), level);
    c.polyline(QPoint(ch.Left, y), QPoint(ch.Right, y));
}

} // namespace tav
