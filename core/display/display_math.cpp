/*
 * Converts between a channel strip's window of samples and counts and its pixel box, in both
 * directions, and moves an index or level by a step within the window. MappingOf copies a strip's
 * window and box into a PlotMapping, which the forward conversions read. The reverse conversions
 * and the steps read the strip itself. LayoutStrips sets the boxes and the scales that all of
 * these use; those scales are derived from the window as it stood when LayoutStrips ran.
 */
#include "display_math.h"

#include <algorithm>
#include <cmath>

namespace tav {

PlotMapping MappingOf(const ChannelStrip& c) {
    return {c.xMin, c.xScale, c.yMin, c.yScale, c.Left, c.Right, c.Top, c.Bottom};
}

// The sum is taken in 64 bits and then clamped, so INT32_MAX + 1 gives INT32_MAX instead of
// wrapping.
int32_t AddPixels(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int32_t SampleColumn(const PlotMapping& m, double x) {
    return AddPixels(Trunc((x - m.xMin) * m.xScale), m.Left);
}

int32_t SampleRow(const PlotMapping& m, double v) {
    // The offset is held above INT32_MIN before it is negated, because -INT32_MIN has no int32
    // value. Example: Bottom 200, yMin -2048, yScale 0.05, v 0 gives Trunc(102.4) = 102, so the
    // row is 98.
    return AddPixels(m.Bottom, -std::max(Trunc((v - m.yMin) * m.yScale), INT32_MIN + 1));
}

// Left is added before truncating, so the result can differ from SampleColumn. Example: an offset
// of -0.5 with Left 10 gives 9 here, but Trunc(-0.5) + 10 = 10 there.
int32_t CursorColumn(const PlotMapping& m, double index) {
    return Trunc((index - m.xMin) * m.xScale + m.Left);
}

int32_t ZeroLevelRow(const PlotMapping& m, double level) {
    return Trunc(m.Bottom - (level - m.yMin) * m.yScale);
}

// Example: Left 0, xScale 2, xMin 0 and x 7 give 3.5, which truncates to index 3.
int32_t IndexAtColumn(const ChannelStrip& c, int32_t x) {
    int32_t index = Trunc((x - c.Left) / static_cast<double>(c.xScale) + c.xMin);
    if (index < c.xMin)
        index = Trunc(c.xMin);
    if (index > c.xMax)
        index = Trunc(c.xMax);
    return index;
}

// Rows grow downward, so Bottom - y is the height above the strip's floor. Example: Bottom 200, y
// 100, yScale 0.05, yMin -2048 give 2000 - 2048 = -48.
int32_t LevelAtRow(const ChannelStrip& c, int32_t y) {
    int32_t level = Trunc((c.Bottom - y) / static_cast<double>(c.yScale) + c.yMin);
    if (level < c.yMin)
        level = Trunc(c.yMin);
    if (level > c.yMax)
        level = Trunc(c.yMax);
    return level;
}

namespace {

// hi is raised to lo when the window is reversed, because clamp needs lo <= hi. The sum is taken
// in 64 bits, so an extreme step cannot wrap.
int32_t StepWithin(int32_t value, int32_t step, double low, double high) {
    const int64_t lo = Trunc(low);
    const int64_t hi = std::max<int64_t>(lo, Trunc(high));
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + step, lo, hi));
}

} // namespace

int32_t StepIndex(const ChannelStrip& c, int32_t index, int32_t step) {
    return StepWithin(index, step, c.xMin, c.xMax);
}

int32_t StepLevel(const ChannelStrip& c, int32_t level, int32_t step) {
    return StepWithin(level, step, c.yMin, c.yMax);
}

// Example: yScale 0.25 gives 4 counts per row, and yScale 2 gives ceil(0.5) = 1. A zero scale
// gives infinity, which falls back to 1.
int32_t CountsPerRow(const ChannelStrip& c) {
    const double counts = std::ceil(1.0 / static_cast<double>(c.yScale));
    return std::isfinite(counts) ? std::clamp(Trunc(counts), 1, 4096) : 1;
}

// Strips stack downward, each height / n rows high. Only the first n channels change.
void LayoutStrips(ChannelStrips& channels, int32_t width, int32_t height, int32_t n) {
    n = std::clamp(n, 1, 2);
    const int32_t h = height / n;
    for (int32_t i = 0; i < n; ++i) {
        ChannelStrip& c = channels[static_cast<size_t>(i)];
        c.Left = 0;
        c.Right = width;
        c.Top = i * h;
        c.Bottom = (i + 1) * h;
        c.xScale = static_cast<float>(static_cast<double>(c.Right - c.Left) / (c.xMax - c.xMin));
        c.yScale = static_cast<float>(static_cast<double>(c.Bottom - c.Top) / (c.yMax - c.yMin));
    }
}

} // namespace tav
