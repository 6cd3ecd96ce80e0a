// Drawing the stored records, with overlays, and the playback controls.

#include "display_canvas.h"
#include "display_math.h"
#include "main_window.h"
#include "text_numbers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>

namespace tav {

void MainWindow::ShowRecords() {
    if (experiment_.DisplayList().Redraw)
        EraseDisplay();
    else
        DrawCursorLines(); // XOR: removes the lines drawn before
    experiment_.ReadListedRecords([this](RecordRole) { DrawRecord(); });

    DrawChannelNames();
    Canvas& c = canvas();
    const TChannel& ch0 = experiment_.Channels()[0];
    if (ch0.yMin <= 0 && 0 <= ch0.yMax) {
        const int y = AddPixels(ch0.Bottom, -Trunc(-static_cast<double>(ch0.yScale) * ch0.yMin));
        const Qt::PenStyle style = c.penStyle();
        c.setPenStyle(Qt::DotLine);
        c.moveTo(ch0.Left, y);
        c.lineTo(ch0.Right, y);
        c.setPenStyle(style);
    }
    DrawCursorLines();
}

// The readout and zero-time cursors and every channel's zero level, in XOR.
void MainWindow::DrawCursorLines() {
    const TChannels& chs = experiment_.Channels();
    DrawTimeCursor(chs[0].CursorIndex, -1, TimeCursor::Readout);
    DrawTimeCursor(chs[0].ZeroIndex, -1, TimeCursor::ZeroTime);
    for (int32_t i = 0; i < experiment_.NumChannels(); ++i)
        DrawZeroLevel(i, chs[static_cast<size_t>(i)].ADCZero);
}

void MainWindow::DrawRecord() {
    const int32_t n = experiment_.NumChannels();
    const TChannels& chs = experiment_.Channels();
    Canvas& c = canvas();
    c.setPenColor(QColor::fromRgb(chs[0].Color));
    for (int32_t i = 0; i < n; ++i) {
        const PlotMapping m = MappingOf(chs[static_cast<size_t>(i)]);
        TraceRecord(m, experiment_.SampleBuffer(), experiment_.WorkHeader().NumSamples, n,
                    n - 1 - i, [&c](PenMove move, int32_t x, int32_t y) {
                        if (move == PenMove::MoveTo)
                            c.moveTo(x, y);
                        else
                            c.lineTo(x, y);
                    });
    }
}

void MainWindow::ScrollRecordChange() {
    experiment_.setLoopState(LoopState::lsShowRecord);
}

void MainWindow::edRecordNumKeyPress() {
    const int32_t typed = ExtractInt(edRecordNum->text().toLatin1().toStdString());
    ScrollRecord->setValue(ClampInt(typed, 1, experiment_.NumRecords()));
    experiment_.setLoopState(LoopState::lsShowRecord);
}

void MainWindow::EdRecordKeyPress() {
    // With no record selected there is nothing to rewrite, and nothing to tell.
    const FileResult written =
        experiment_.SetRecordIdent(EdRecord->text().toLatin1().toStdString());
    if (written.failure != FileFailure::NoRecordSelected)
        Check(written);
}

void MainWindow::edIdentLineChange() {
    experiment_.SetIdentLine(edIdentLine->text().toLatin1().toStdString());
}

void MainWindow::ckAutoEraseClick() {
    experiment_.MarkForRedraw(); // nothing is drawn before the next lsShowRecord
}

// Besides asking for a full redraw, ends a drag and a running sweep and rebuilds the status memo.
void MainWindow::pbDisplayPaint() {
    experiment_.RequestRedraw();
    experiment_.setCursorMode(CursorMode::cmNone);
    view_.MouseIsDown = false;
    UpdateStatusMemo();
}

} // namespace tav
