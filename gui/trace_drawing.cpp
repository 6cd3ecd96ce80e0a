/*
 * TraceRecord reports pen moves and lines. DrawTrace collects consecutive line points into run and
 * hands each run to the canvas in one call, flushing on every MoveTo and once at the end. A run of
 * a single point only sets the canvas position and draws nothing.
 */
#include "trace_drawing.h"

#include <QPoint>

#include <vector>

namespace tav::gui {

using widgets::Canvas;

void DrawTrace(Canvas& canvas, const PlotMapping& m, std::span<const int16_t> samples,
               int32_t numSamples, int32_t numChannels, int32_t position) {
    std::vector<QPoint> run; // the points of the lines drawn since the last move
    // The extra slot holds the point that opens a run, so the vector need not grow while the trace
    // is collected.
    run.reserve(static_cast<size_t>(std::max(numSamples, 0)) + 1);
    auto flush = [&] {
        if (run.size() > 1)
            canvas.polyline(run);
        else if (run.size() == 1)
            canvas.moveTo(run.front().x(), run.front().y());
        run.clear();
    };
    TraceRecord(m, samples, numSamples, numChannels, position,
                [&](PenMove move, int32_t x, int32_t y) {
                    if (move == PenMove::MoveTo)
                        flush();
                    run.emplace_back(x, y);
                });
    flush();
}

} // namespace tav::gui
