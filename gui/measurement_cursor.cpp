// The readout cursor, the zero-time cursor and the zero level lines, dragged with the mouse.

#include "display_canvas.h"
#include "display_math.h"
#include "main_window.h"

#include <algorithm>
#include <cstdlib>

namespace tav {

void MainWindow::pbDisplayMouseDown() {
    state_.MouseIsDown = true;
}

void MainWindow::pbDisplayMouseUp() {
    state_.MouseIsDown = false;
}

void MainWindow::pbDisplayMouseMove(int x, int y) {
    ProgramState& s = state_;
    TChannel& ch0 = s.Channels[0];
    const PlotMapping m0 = MappingOf(ch0);
    const int32_t xc = CursorColumn(m0, ch0.CursorIndex);
    const int32_t xz = CursorColumn(m0, ch0.ZeroIndex);
    const int32_t n = std::clamp(s.WorkHeader.NumChannels, 1, 2);
    auto near = [](int64_t a, int64_t b) { return std::llabs(a - b) < 4; };
    if (!s.MouseIsDown) {
        s.CursorMode = cmNone;
        pbDisplay->setCursor(Qt::ArrowCursor);
        if (near(x, xc)) {
            s.CursorMode = cmReadout;
            pbDisplay->setCursor(Qt::SizeHorCursor);
        } else if (near(x, xz)) {
            s.CursorMode = cmZeroTime;
            pbDisplay->setCursor(Qt::SizeHorCursor);
        } else {
            for (int32_t i = 0; i < n; ++i) {
                const TChannel& ch = s.Channels[static_cast<size_t>(i)];
                if (near(y, ZeroLevelRow(MappingOf(ch), ch.ADCZero))) {
                    s.DragChannel = i;
                    s.CursorMode = cmZeroLevel;
                    pbDisplay->setCursor(Qt::SizeVerCursor);
                }
            }
        }
        return;
    }
    switch (s.CursorMode) {
    case cmReadout: {
        const int32_t previous = ch0.CursorIndex;
        ch0.CursorIndex = IndexAtColumn(ch0, x);
        DrawTimeCursor(ch0.CursorIndex, previous, "1");
        break;
    }
    case cmZeroTime: {
        const int32_t previous = ch0.ZeroIndex;
        ch0.ZeroIndex = IndexAtColumn(ch0, x);
        DrawTimeCursor(ch0.ZeroIndex, previous, "0");
        break;
    }
    case cmZeroLevel: {
        const int channel = std::clamp(s.DragChannel, 0, 1);
        TChannel& ch = s.Channels[static_cast<size_t>(channel)];
        DrawZeroLevel(channel, ch.ADCZero);
        ch.ADCZero = LevelAtRow(ch, y);
        DrawZeroLevel(channel, ch.ADCZero);
        break;
    }
    default:
        break;
    }
    s.LoopState = lsShowCursor;
    pbDisplay->flush();
}

void MainWindow::pbDisplayDblClick() {
    ZoomInOut1Click();
    state_.MouseIsDown = false;
    state_.DoubleClicked = true;
}

} // namespace tav
