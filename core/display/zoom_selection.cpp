/*
 * Holds the magnification dialog's geometry. ZoomFrame fixes the pixel box and the whole-record
 * window that everything else is measured against. SelectionOfWindow places the current display
 * window in that frame as a rectangle. HoverZone picks a DragMode from where the pointer rests.
 * DragSelection reshapes the rectangle and keeps it inside the frame's box; NudgeSelection does
 * the same through it. ApplySelection turns the rectangle back into sample and count windows. For
 * MoveAll, the PixelAnchor carries the previous pointer position from call to call, so it must
 * hold the press point before the first move.
 */
#include "zoom_selection.h"

#include "display_math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tav {

namespace {

// Grip is both the reach of a hover zone and the size below which a drag refuses to shrink the
// rectangle.
constexpr int64_t Grip = 10; // pixels: reach of a zone, and the smallest width and height

// hi is raised to lo so that an inverted box still meets clamp's precondition.
int32_t Hold(int64_t value, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, lo, std::max(lo, hi)));
}

// This rejects NaN and infinity from an empty window, as well as zero and negative scales.
bool UsableScale(float scale) {
    return std::isfinite(scale) && scale > 0;
}

} // namespace

// Example: a paint box 500 wide gets a border of 10, so Left is 10 and Right is 490.
ChannelStrip ZoomFrame(const ChannelStrip& channel, int32_t width, int32_t height,
                       int32_t numSamples) {
    ChannelStrip frame = channel;
    frame.xMin = 0;
    frame.xMax = static_cast<float>(numSamples);
    frame.yMin = -2048;
    frame.yMax = 2047;
    frame.Left = width / 50;
    frame.Right = width - width / 50;
    frame.Top = height / 50;
    frame.Bottom = height - height / 50;
    SetFrameScales(frame);
    return frame;
}

// The float bounds are widened to double before they are subtracted.
void SetFrameScales(ChannelStrip& frame) {
    frame.xScale = static_cast<float>(static_cast<double>(frame.Right - frame.Left) /
                                      (static_cast<double>(frame.xMax) - frame.xMin));
    frame.yScale = static_cast<float>(static_cast<double>(frame.Bottom - frame.Top) /
                                      (static_cast<double>(frame.yMax) - frame.yMin));
}

// yMax gives the top edge and yMin gives the bottom edge, because rows grow downward.
SelectionRect SelectionOfWindow(const ChannelStrip& frame, const ChannelStrip& channel) {
    const PlotMapping m = MappingOf(frame);
    return {SampleColumn(m, channel.xMin), SampleRow(m, channel.yMax),
            SampleColumn(m, channel.xMax), SampleRow(m, channel.yMin)};
}

// Corners are tested before edges, so a point near a corner gets the corner even though it also
// lies in an edge zone. Example: Left 100, Top 50, pointer at (104, 54) gives 4 + 4 < 10, so
// TopLeft. At (104, 70) the sum is 24, but dl is 4 within the height, so LeftEdge.
std::optional<DragMode> HoverZone(const SelectionRect& r, int32_t x, int32_t y) {
    const int64_t dl = std::llabs(int64_t{x} - r.Left);
    const int64_t dr = std::llabs(int64_t{x} - r.Right);
    const int64_t dt = std::llabs(int64_t{y} - r.Top);
    const int64_t db = std::llabs(int64_t{y} - r.Bottom);
    const bool withinHeight = r.Top <= y && y <= r.Bottom;
    const bool withinWidth = r.Left <= x && x <= r.Right;
    if (dl + dt < Grip)
        return DragMode::TopLeft;
    if (dr + dt < Grip)
        return DragMode::TopRight;
    if (dl + db < Grip)
        return DragMode::BottomLeft;
    if (dr + db < Grip)
        return DragMode::BottomRight;
    if (dl < Grip && withinHeight)
        return DragMode::LeftEdge;
    if (dr < Grip && withinHeight)
        return DragMode::RightEdge;
    if (dt < Grip && withinWidth)
        return DragMode::TopEdge;
    if (db < Grip && withinWidth)
        return DragMode::BottomEdge;
    if (r.Left < x && x < r.Right && r.Top < y && y < r.Bottom)
        return DragMode::MoveAll;
    return std::nullopt;
}

SelectionRect DragSelection(SelectionRect r, DragMode mode, int32_t x, int32_t y,
                            PixelAnchor& anchor, const ChannelStrip& frame) {
    // Each of these helpers refuses a move that would leave Grip pixels or fewer to the opposite
    // edge; the edge then stays put instead of snapping. Example: Right 200 and x 195 leave 5, so
    // Left is unchanged.
    auto left = [&] {
        if (int64_t{r.Right} - x > Grip)
            r.Left = x;
    };
    auto right = [&] {
        if (int64_t{x} - r.Left > Grip)
            r.Right = x;
    };
    auto top = [&] {
        if (int64_t{r.Bottom} - y > Grip)
            r.Top = y;
    };
    auto bottom = [&] {
        if (int64_t{y} - r.Top > Grip)
            r.Bottom = y;
    };
    switch (mode) {
    case DragMode::TopLeft:
        top();
        left();
        break;
    case DragMode::TopRight:
        top();
        right();
        break;
    case DragMode::BottomLeft:
        bottom();
        left();
        break;
    case DragMode::BottomRight:
        bottom();
        right();
        break;
    case DragMode::LeftEdge:
        left();
        break;
    case DragMode::RightEdge:
        right();
        break;
    case DragMode::TopEdge:
        top();
        break;
    case DragMode::BottomEdge:
        bottom();
        break;
    case DragMode::MoveAll: {
        // In 64 bits: a rectangle wider than the frame must not overflow on its way to the clamp.
        const int64_t w = int64_t{r.Right} - r.Left;
        const int64_t h = int64_t{r.Bottom} - r.Top;
        // Left moves by the pointer's movement and is raised to the frame's left. Right is capped
        // at the frame's right and Left is recomputed from it, so the width is kept.
        int64_t l = std::max<int64_t>(int64_t{r.Left} + x - anchor.x, frame.Left);
        const int64_t rr = std::min<int64_t>(l + w, frame.Right);
        l = rr - w;
        int64_t t = std::max<int64_t>(int64_t{r.Top} + y - anchor.y, frame.Top);
        const int64_t b = std::min<int64_t>(t + h, frame.Bottom);
        t = b - h;
        r.Left = Hold(l, frame.Left, frame.Right);
        r.Right = Hold(rr, frame.Left, frame.Right);
        r.Top = Hold(t, frame.Top, frame.Bottom);
        r.Bottom = Hold(b, frame.Top, frame.Bottom);
        // The anchor moves even when the rectangle was stopped at the border, so movement beyond
        // the border is not stored up.
        anchor = {x, y};
        break;
    }
    }
    // This final hold covers the edge and corner modes, whose pointer may lie outside the frame.
    r.Left = Hold(r.Left, frame.Left, frame.Right);
    r.Right = Hold(r.Right, frame.Left, frame.Right);
    r.Top = Hold(r.Top, frame.Top, frame.Bottom);
    r.Bottom = Hold(r.Bottom, frame.Top, frame.Bottom);
    return r;
}

void ApplySelection(const SelectionRect& r, const ChannelStrip& frame, ChannelStrips& channels,
                    int32_t numChannels) {
    if (!UsableScale(frame.xScale) || !UsableScale(frame.yScale))
        return;
    const double xScale = frame.xScale;
    const double yScale = frame.yScale;
    auto span = [](int32_t to, int32_t from) { return static_cast<double>(to) - from; };
    // This inverts SampleColumn without truncating. Example: frame Left 10, xScale 0.5, xMin 0 and
    // r.Left 60 give 100.
    const auto xMin = static_cast<float>(span(r.Left, frame.Left) / xScale + frame.xMin);
    const auto xMax = static_cast<float>(span(r.Right, frame.Left) / xScale + frame.xMin);
    // The count is held within the array, so a larger numChannels cannot index past it.
    const int32_t count = std::clamp(numChannels, 0, static_cast<int32_t>(channels.size()));
    for (int32_t k = 0; k < count; ++k) {
        channels[static_cast<size_t>(k)].xMin = xMin;
        channels[static_cast<size_t>(k)].xMax = xMax;
    }
    // The bottom edge gives yMin. Example: frame Bottom 490, r.Bottom 390, yScale 0.1, yMin -2048
    // give 1000 - 2048 = -1048.
    channels[0].yMin = static_cast<float>(span(frame.Bottom, r.Bottom) / yScale + frame.yMin);
    channels[0].yMax = static_cast<float>(span(frame.Bottom, r.Top) / yScale + frame.yMin);
}

SelectionRect NudgeSelection(const SelectionRect& r, int32_t dx, int32_t dy, bool farEdge,
                             const ChannelStrip& frame) {
    // A zero anchor makes MoveAll shift by exactly (dx, dy), since the movement is measured from
    // (0, 0).
    PixelAnchor anchor;
    if (!farEdge)
        return DragSelection(r, DragMode::MoveAll, dx, dy, anchor, frame);
    SelectionRect sized = r;
    // The edge moves to the far edge plus the step, so the minimum-size rule refuses a shrink that
    // would reach Grip.
    if (dx != 0)
        sized = DragSelection(sized, DragMode::RightEdge, AddPixels(r.Right, dx), 0, anchor, frame);
    if (dy != 0)
        sized =
            DragSelection(sized, DragMode::BottomEdge, 0, AddPixels(r.Bottom, dy), anchor, frame);
    return sized;
}

} // namespace tav
