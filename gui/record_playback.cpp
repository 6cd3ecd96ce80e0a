// Drawing the stored records, with overlays, and the playback controls.

#include "display_canvas.h"
#include "display_math.h"
#include "main_window.h"
#include "text_numbers.h"
#include "trace_drawing.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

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
    c.setPenColor(look_.traceColor(chs[0].Color));
    c.setPenWidth(look_.traceWidth());
    for (int32_t i = 0; i < n; ++i)
        DrawTrace(c, MappingOf(chs[static_cast<size_t>(i)]), experiment_.SampleBuffer(),
                  experiment_.WorkHeader().NumSamples, n,
                  static_cast<int32_t>(SamplePosition(experiment_.WorkHeader(), chs, i, 0)));
}

void MainWindow::ScrollRecordChange() {
    (void)experiment_.SelectRecord(ScrollRecord->value(), AbandonReason::RecordChoice);
}

void MainWindow::edRecordNumKeyPress() {
    const int32_t typed = ExtractInt(edRecordNum->text().toLatin1().toStdString());
    ScrollRecord->setValue(ClampInt(typed, 1, experiment_.NumRecords()));
    (void)experiment_.RequestRecordShown(AbandonReason::RecordChoice);
}

void MainWindow::EdRecordKeyPress() {
    // With no record selected there is nothing to rewrite, and nothing to tell.
    const FileResult written =
        experiment_.SetRecordIdent(EdRecord->text().toLatin1().toStdString());
    if (!FailedWith(written, FileFailure::NoRecordSelected))
        Check(written);
}

void MainWindow::edIdentLineChange() {
    experiment_.SetIdentLine(edIdentLine->text().toLatin1().toStdString());
}

void MainWindow::ShowIdentLine() {
    const TFileHeader& h = experiment_.WorkHeader();
    edIdentLine->setMaxLength(std::max(IdentLineRoom(h, experiment_.Channels()), 1));
    const QString line = QString::fromLatin1(h.IdentLine);
    if (edIdentLine->text() != line) {
        const QSignalBlocker quiet(edIdentLine);
        edIdentLine->setText(line);
    }
    // A line the box had to shorten or clean is the one the header keeps from now on.
    if (edIdentLine->text() != line)
        edIdentLineChange();
}

void MainWindow::TellIdentCharacterRefused() {
    if (identRefusalTold_)
        return;
    identRefusalTold_ = true;
    // After the key press has been handled: a message box must not run inside the edit box.
    QTimer::singleShot(0, this, [this] {
        Warn("The comment line can hold only letters, digits, blanks and punctuation of "
             "Western European languages, so a character was left out.");
    });
}

void MainWindow::ckAutoEraseClick() {
    experiment_.MarkForRedraw(); // nothing is drawn before the next LoopState::ShowRecord
}

// Besides asking for a full redraw, ends a drag and a running sweep and rebuilds the status memo.
void MainWindow::pbDisplayPaint() {
    experiment_.RequestRedraw();
    experiment_.setCursorMode(CursorMode::cmNone);
    view_.MouseIsDown = false;
    UpdateStatusMemo();
}

} // namespace tav
