// Drawing the stored records, with overlays, and the playback controls.

#include "display_canvas.h"
#include "display_math.h"
#include "main_window.h"
#include "text_numbers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace tav {

// A record's label as the student typed it: the file pads it with blanks (or zeros) to 16.
QString LabelWithoutPadding(const std::string& stored) {
    const size_t end = stored.find_last_not_of(std::string(" \0", 2));
    return QString::fromLatin1(stored.substr(0, end == std::string::npos ? 0 : end + 1));
}

void MainWindow::ShowRecords() {
    ProgramState& s = state_;
    TDisplayList& list = s.DisplayList;
    TChannels& chs = s.Channels;
    const int32_t n = std::clamp(s.WorkHeader.NumChannels, 1, 2);
    auto drawLines = [&] {
        DrawTimeCursor(chs[0].CursorIndex, -1, "1");
        DrawTimeCursor(chs[0].ZeroIndex, -1, "0");
        for (int32_t i = 0; i < n; ++i)
            DrawZeroLevel(i, chs[static_cast<size_t>(i)].ADCZero);
    };
    if (list.Redraw) {
        EraseDisplay();
        MarkDrawnForRedraw(list);
    } else {
        drawLines(); // XOR: removes the lines drawn before
    }
    for (int i = 0; i < DisplayListSize && list.RecordNum[static_cast<size_t>(i)] > 0; ++i) {
        uint8_t& status = list.Status[static_cast<size_t>(i)];
        if (status == dsDrawn)
            continue;
        (void)ReadRecord(s.WorkHeader, s.AnalysisBlock, list.RecordNum[static_cast<size_t>(i)],
                         s.SampleBuffer, chs);
        if (status == dsCurrent) {
            list.Current = list.RecordNum[static_cast<size_t>(i)];
        } else {
            chs[0].Color = ColorAqua;
            DrawRecord();
            status = dsDrawn;
        }
    }
    chs[0].Color = ColorBlue;
    (void)ReadRecord(s.WorkHeader, s.AnalysisBlock, list.Current, s.SampleBuffer, chs);
    DrawRecord();

    DrawChannelNames();
    Canvas& c = canvas();
    TChannel& ch0 = chs[0];
    if (ch0.yMin <= 0 && 0 <= ch0.yMax) {
        const int y = AddPixels(ch0.Bottom, -Trunc(-static_cast<double>(ch0.yScale) * ch0.yMin));
        const Qt::PenStyle style = c.penStyle();
        c.setPenStyle(Qt::DotLine);
        c.moveTo(ch0.Left, y);
        c.lineTo(ch0.Right, y);
        c.setPenStyle(style);
    }
    if (ch0.CursorIndex < ch0.xMin || ch0.CursorIndex > ch0.xMax)
        ch0.CursorIndex = Trunc((static_cast<double>(ch0.xMin) + ch0.xMax) * 0.5);
    drawLines();
    list.Redraw = false;
}

void MainWindow::DrawRecord() {
    ProgramState& s = state_;
    const TFileHeader& h = s.WorkHeader;
    const int32_t n = std::clamp(h.NumChannels, 1, 2);
    Canvas& c = canvas();
    c.setPenColor(QColor::fromRgb(s.Channels[0].Color));
    for (int32_t i = 0; i < n; ++i) {
        const PlotMapping m = MappingOf(s.Channels[static_cast<size_t>(i)]);
        TraceRecord(m, s.SampleBuffer, h.NumSamples, n, n - 1 - i,
                    [&c](PenMove move, int32_t x, int32_t y) {
                        if (move == PenMove::MoveTo)
                            c.moveTo(x, y);
                        else
                            c.lineTo(x, y);
                    });
    }
}

void MainWindow::ScrollRecordChange() {
    state_.LoopState = lsShowRecord;
}

void MainWindow::edRecordNumKeyPress() {
    const int32_t typed = ExtractInt(edRecordNum->text().toLatin1().toStdString());
    ScrollRecord->setValue(ClampInt(typed, 1, state_.WorkHeader.NumRecords));
    state_.LoopState = lsShowRecord;
}

void MainWindow::EdRecordKeyPress() {
    ProgramState& s = state_;
    // With no record selected there is no block to rewrite: the work file stays as it is.
    if (s.WorkHeader.CurrentRecord < 1 || s.WorkHeader.CurrentRecord > s.WorkHeader.NumRecords)
        return;
    s.AnalysisBlock.Ident = EdRecord->text().toLatin1().toStdString().substr(0, 16);
    (void)WriteAnalysisBlock(s.WorkHeader, s.AnalysisBlock, s.WorkHeader.CurrentRecord);
}

void MainWindow::edIdentLineChange() {
    state_.WorkHeader.IdentLine = edIdentLine->text().toLatin1().toStdString();
    state_.WorkHeader.SaveHeader = true;
}

void MainWindow::ShowIdentLine() {
    TFileHeader& h = state_.WorkHeader;
    edIdentLine->setMaxLength(std::max(IdentLineRoom(h, state_.Channels), 1));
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
    state_.DisplayList.Redraw = true;
}

void MainWindow::pbDisplayPaint() {
    state_.LoopState = lsShowRecord;
    state_.DisplayList.Redraw = true;
    state_.CursorMode = cmNone;
    state_.MouseIsDown = false;
    UpdateStatusMemo();
}

} // namespace tav
