#pragma once

// Pixel arithmetic shared by the screen, the magnification dialog and the printed page: where a
// sample lands, where the cursor and zero level lines lie, and which sample or level a pointer
// position names. Every conversion truncates toward zero and saturates.

#include "channel_strip.h"
#include "text/truncation.h"

#include <cstdint>
#include <span>

namespace tav {

// One channel strip: the displayed window of samples and counts and the pixel box it fills.
struct PlotMapping {
    double xMin = 0, xScale = 0; // first displayed sample index, pixels per sample
    double yMin = 0, yScale = 0; // lowest displayed count, pixels per count
    int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
};

[[nodiscard]] PlotMapping MappingOf(const ChannelStrip& strip);

// Column of sample index x: Trunc((x - xMin) * xScale) + Left.
[[nodiscard]] int32_t SampleColumn(const PlotMapping& m, double x);
// Row of count v: Bottom - Trunc((v - yMin) * yScale).
[[nodiscard]] int32_t SampleRow(const PlotMapping& m, double v);
// Column of a time cursor as the pointer tests it: Trunc((index - xMin) * xScale + Left).
[[nodiscard]] int32_t CursorColumn(const PlotMapping& m, double index);
// Row of a zero level line: Trunc(Bottom - (level - yMin) * yScale).
[[nodiscard]] int32_t ZeroLevelRow(const PlotMapping& m, double level);

// Sample index under pixel column X, held within Trunc(xMin)..Trunc(xMax).
[[nodiscard]] int32_t IndexAtColumn(const ChannelStrip& strip, int32_t x);
// Count under pixel row Y, held within Trunc(yMin)..Trunc(yMax).
[[nodiscard]] int32_t LevelAtRow(const ChannelStrip& strip, int32_t y);

// `index` moved by `step` samples, held within Trunc(xMin)..Trunc(xMax) as IndexAtColumn holds it.
[[nodiscard]] int32_t StepIndex(const ChannelStrip& strip, int32_t index, int32_t step);
// `level` moved by `step` counts, held within Trunc(yMin)..Trunc(yMax) as LevelAtRow holds it.
[[nodiscard]] int32_t StepLevel(const ChannelStrip& strip, int32_t level, int32_t step);
// The counts one pixel row spans (at least 1), so that a level moved by it moves on the screen.
[[nodiscard]] int32_t CountsPerRow(const ChannelStrip& strip);

// Lays out n equal horizontal strips over a width x height box and sets each channel's scales.
void LayoutStrips(ChannelStrips& strips, int32_t width, int32_t height, int32_t n);

// Saturating a + b for pixel sums.
[[nodiscard]] int32_t AddPixels(int32_t a, int32_t b);

enum class PenMove { MoveTo, LineTo };

// Where a trace's pixels are truncated: the screen truncates the scaled offset and then adds the
// strip's edge (SampleColumn, SampleRow); the printed page adds the edge first and truncates the
// sum (CursorColumn, ZeroLevelRow).
enum class EdgeRounding { TruncateThenAddEdge, AddEdgeThenTruncate };

// Traces one channel of an interleaved record through `pen(PenMove, x, y)`. The channel's samples
// sit at position `position` of each group of `numChannels`; tracing stops at the end of
// `samples`. Points outside the strip (its edges count as inside) are clamped to its edge; a run
// outside is drawn as one line to the edge, then the pen moves along the edge without drawing
// until a sample inside is joined from the edge point.
template <typename Pen>
void TraceRecord(const PlotMapping& m, std::span<const int16_t> samples, int32_t numSamples,
                 int32_t numChannels, int32_t position, Pen&& pen,
                 EdgeRounding rounding = EdgeRounding::TruncateThenAddEdge) {
    const bool screen = rounding == EdgeRounding::TruncateThenAddEdge;
    int outside = 0;
    for (int32_t j = 0; j < numSamples; ++j) {
        const int64_t index = static_cast<int64_t>(numChannels) * j + position;
        if (index < 0 || static_cast<size_t>(index) >= samples.size())
            break;
        const double v = samples[static_cast<size_t>(index)];
        int32_t px = screen ? SampleColumn(m, j) : CursorColumn(m, j);
        int32_t py = screen ? SampleRow(m, v) : ZeroLevelRow(m, v);
        if (px < m.Left || px > m.Right || py < m.Top || py > m.Bottom) {
            px = px < m.Left ? m.Left : (px > m.Right ? m.Right : px);
            py = py < m.Top ? m.Top : (py > m.Bottom ? m.Bottom : py);
            ++outside;
        } else {
            outside = 0;
        }
        pen(j == 0 || outside > 1 ? PenMove::MoveTo : PenMove::LineTo, px, py);
    }
}

} // namespace tav
