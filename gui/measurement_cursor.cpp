// The readout cursor, the zero-time cursor and the zero level lines, dragged with the mouse.

#include "display_canvas.h"
#include "display_math.h"
#include "main_window.h"

#include <cstdlib>

namespace tav {

void MainWindow::pbDisplayMouseDown() {
    view_.MouseIsDown = true;
}

void MainWindow::pbDisplayMouseUp() {
    view_.MouseIsDown = false;
}

void MainWindow::pbDisplayMouseMove(int x, int y) {
    Experiment& e = experiment_;
    const TChannel& ch0 = e.Channels()[0];
    // A line counts as within reach when it lies fewer than 4 pixels away; for example, x = 100 is
    // near a column of 103 but not one of 104.
    auto near = [](int64_t a, int64_t b) { return std::llabs(a - b) < 4; };
    // With no button held, the move only chooses which line a press would drag and sets the mouse
    // pointer to match. The mode is first reset, so the pointer leaves no line chosen.
    if (!view_.MouseIsDown) {
        const PlotMapping m0 = MappingOf(ch0);
        e.setCursorMode(CursorMode::cmNone);
        pbDisplay->setCursor(Qt::ArrowCursor);
        // The readout cursor is tested before the zero-time cursor, so where both columns are
        // within reach the readout is chosen.
        if (near(x, CursorColumn(m0, ch0.CursorIndex))) {
            e.setCursorMode(CursorMode::cmReadout);
            pbDisplay->setCursor(Qt::SizeHorCursor);
        } else if (near(x, CursorColumn(m0, ch0.ZeroIndex))) {
            e.setCursorMode(CursorMode::cmZeroTime);
            pbDisplay->setCursor(Qt::SizeHorCursor);
        } else {
            // Every channel is tested and each match overwrites the last, so the highest-numbered
            // channel within reach is the one dragged.
            for (int32_t i = 0; i < e.NumChannels(); ++i) {
                const TChannel& ch = e.Channels()[static_cast<size_t>(i)];
                if (near(y, ZeroLevelRow(MappingOf(ch), ch.ADCZero))) {
                    e.setDragChannel(i);
                    e.setCursorMode(CursorMode::cmZeroLevel);
                    pbDisplay->setCursor(Qt::SizeVerCursor);
                }
            }
        }
        return;
    }
    (void)e.AbandonSweep(AbandonReason::MouseDrag);
    switch (e.cursorMode()) {
    case CursorMode::cmReadout: {
        const int32_t previous = e.MoveTimeCursor(TimeCursor::Readout, x);
        DrawTimeCursor(ch0.CursorIndex, previous, TimeCursor::Readout);
        break;
    }
    case CursorMode::cmZeroTime: {
        const int32_t previous = e.MoveTimeCursor(TimeCursor::ZeroTime, x);
        DrawTimeCursor(ch0.ZeroIndex, previous, TimeCursor::ZeroTime);
        break;
    }
    case CursorMode::cmZeroLevel: {
        const int channel = e.dragChannel();
        DrawZeroLevel(channel, e.MoveZeroLevel(y)); // removes the old line
        DrawZeroLevel(channel, e.Channels()[static_cast<size_t>(channel)].ADCZero);
        break;
    }
    default:
        break;
    }
    // After every held move, even one in no mode, the cursor readout is asked for again.
    e.RequestReadout();
    pbDisplay->flush();
}

void MainWindow::pbDisplayDblClick() {
    ZoomInOut1Click(); // its repaint ends the drag the double click began
    view_.DoubleClicked = true;
}

} // namespace tav
