// The magnification dialog's arithmetic: frame, rectangle from a window and back, pointer zones
// and drags.

#include "display/zoom_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace tav;

namespace {

// The dialog's picture is 281 x 169 pixels; a sweep has 1024 samples.
ChannelStrip Frame() {
    // Per the test below, this frame's box runs from 5 to 276 across and from 3 to 166 down.
    return ZoomFrame(ChannelStrip{}, 281, 169, 1024);
}

// Only the window is set; the pixel box and the scales keep ChannelStrip's defaults.
ChannelStrip Window(float xMin, float xMax, float yMin, float yMax) {
    ChannelStrip c;
    c.xMin = xMin;
    c.xMax = xMax;
    c.yMin = yMin;
    c.yMax = yMax;
    return c;
}

// Turns a mode into a name so that a mismatch prints readably. The array is indexed by the enum's
// value, so its order must follow DragMode's enumerators from 0.
std::string Name(std::optional<DragMode> mode) {
    if (!mode)
        return "none";
    constexpr const char* names[] = {"TopLeft",     "TopRight",   "BottomLeft",
                                     "BottomRight", "LeftEdge",   "RightEdge",
                                     "TopEdge",     "BottomEdge", "MoveAll"};
    return names[static_cast<int>(*mode)];
}

} // namespace

// A fiftieth of 281 is 5.62 and of 169 is 3.38, which gives margins of 5 and 3 pixels. The box is
// then 5..276 (271 pixels) wide and 3..166 (163 pixels) high.
TEST(ZoomFrame, WholeRecordInTheBoxLessAFiftieth) {
    const ChannelStrip f = ZoomFrame(ChannelStrip{}, 281, 169, 1024);
    EXPECT_EQ(f.Left, 5);
    EXPECT_EQ(f.Right, 276);
    EXPECT_EQ(f.Top, 3);
    EXPECT_EQ(f.Bottom, 166);
    EXPECT_EQ(f.xMin, 0);
    EXPECT_EQ(f.xMax, 1024); // the number of samples, not the last index
    EXPECT_EQ(f.yMin, -2048);
    EXPECT_EQ(f.yMax, 2047);
    // Pixels per sample across the box and pixels per count up it, where the counts run from -2048
    // to 2047, a span of 4095.
    EXPECT_FLOAT_EQ(f.xScale, 271.0f / 1024.0f);
    EXPECT_FLOAT_EQ(f.yScale, 163.0f / 4095.0f);
}

// Pixel offsets are truncated, then added to Left or taken from Bottom. For the magnified row: 256
// × 271/1024 = 67.75 gives 72, 512 gives 135.5 and so 140, and count 0 lies 81.5 pixels up, giving
// 166 - 81 = 85.
TEST(ZoomFrame, WindowToRectangleAndBack) {
    const ChannelStrip f = Frame();
    struct Row {
        const char* name;
        ChannelStrip window;
        SelectionRect rect;
    } rows[] = {
        // after Zoom Out: the last sample lies just inside the right border
        {"whole record", Window(0, 1023, -2048, 2047), {5, 3, 275, 166}},
        // a quarter of the record and the upper half of the range
        {"magnified", Window(256, 512, 0, 2047), {72, 3, 140, 85}},
        // a window that is not a number lands on the frame's origin rather than anywhere
        {"NaN window", Window(NAN, NAN, NAN, NAN), {5, 166, 5, 166}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SelectionOfWindow(f, row.window), row.rect);
    }

    // Back again: rounded to the dialog's pixel grid, never beyond one pixel's worth.
    ChannelStrips channels{};
    channels[0] = Window(0, 1023, -2048, 2047);
    ApplySelection(SelectionOfWindow(f, channels[0]), f, channels, 1);
    // About 3.78 samples and 25.1 counts per pixel, the most a round trip through whole pixels may
    // lose.
    const double samplesPerPixel = 1.0 / f.xScale;
    const double countsPerPixel = 1.0 / f.yScale;
    EXPECT_EQ(channels[0].xMin, 0);
    EXPECT_LE(channels[0].xMax, 1023);
    EXPECT_GT(channels[0].xMax, 1023 - samplesPerPixel);
    EXPECT_NEAR(channels[0].yMin, -2048, countsPerPixel);
    EXPECT_NEAR(channels[0].yMax, 2047, countsPerPixel);
}

// With two channels, both take the selection's time window but only channel 0 takes its amplitude,
// so channel 1 keeps 7..8.
TEST(ZoomFrame, ApplyGivesEveryChannelTheTimeWindowAndOnlyChannelZeroTheAmplitude) {
    const ChannelStrip f = Frame();
    ChannelStrips channels{Window(1, 2, 3, 4), Window(5, 6, 7, 8)};
    const SelectionRect whole{f.Left, f.Top, f.Right, f.Bottom};

    ApplySelection(whole, f, channels, 2);
    EXPECT_FLOAT_EQ(channels[0].xMin, 0);
    EXPECT_FLOAT_EQ(channels[0].xMax, 1024);
    EXPECT_FLOAT_EQ(channels[0].yMin, -2048);
    EXPECT_NEAR(channels[0].yMax, 2047, 0.01);
    EXPECT_FLOAT_EQ(channels[1].xMin, 0);
    EXPECT_FLOAT_EQ(channels[1].xMax, 1024);
    EXPECT_EQ(channels[1].yMin, 7);
    EXPECT_EQ(channels[1].yMax, 8);

    // Not a whole number of samples: the window is stored unrounded.
    ApplySelection({6, 3, 7, 166}, f, channels, 2);
    // Left 6 is one pixel past the box's left edge: 1 × 1024/271 ≈ 3.78 samples, kept as a
    // fraction.
    EXPECT_FLOAT_EQ(channels[1].xMin, 1024.0f / 271.0f);

    // One channel recorded: the second keeps its time window as well.
    ChannelStrips one{Window(1, 2, 3, 4), Window(5, 6, 7, 8)};
    // With one channel recorded, only channel 0 changes, and channel 1 keeps even its 5..6 time
    // window.
    ApplySelection(whole, f, one, 1);
    EXPECT_EQ(one[1].xMin, 5);
    EXPECT_EQ(one[1].xMax, 6);
}

// A frame of zero samples: ApplySelection keeps both windows as they were, and channel 1's xMin
// must not turn into NaN.
TEST(ZoomFrame, RecordWithoutSamplesLeavesTheWindowsAlone) {
    const ChannelStrip f = ZoomFrame(ChannelStrip{}, 281, 169, 0);
    ChannelStrips channels{Window(0, 1023, -2048, 2047), Window(0, 1023, -2048, 2047)};
    ApplySelection({5, 3, 100, 100}, f, channels, 2);
    EXPECT_EQ(channels[0].xMax, 1023);
    EXPECT_EQ(channels[0].yMin, -2048);
    EXPECT_FALSE(std::isnan(channels[1].xMin));
}

// Corners are tried first, within a |dx|+|dy| below 10. Edges are tried next, within 9 pixels on
// either side and only along the rectangle's span; the inside comes last. For example, 45,36 lies
// 5 + 4 = 9 from the top-left corner, while 50,50 lies 10 from it and so falls to the left edge.
TEST(ZoomSelection, HoverZonesInTheirOrder) {
    const SelectionRect r{50, 40, 150, 120};
    struct Row {
        const char* name;
        int32_t x, y;
        std::optional<DragMode> mode;
    } rows[] = {
        {"top-left corner", 50, 40, DragMode::TopLeft},
        {"near top-left, 9 by |dx|+|dy|", 45, 36, DragMode::TopLeft},
        {"10 away from the corner is the edge", 50, 50, DragMode::LeftEdge},
        {"top-right corner", 153, 35, DragMode::TopRight},
        {"bottom-left corner", 48, 125, DragMode::BottomLeft},
        {"bottom-right corner", 150, 120, DragMode::BottomRight},
        {"left edge, outside", 41, 80, DragMode::LeftEdge},
        {"left edge, inside", 59, 80, DragMode::LeftEdge},
        {"right edge", 145, 80, DragMode::RightEdge},
        {"top edge", 100, 31, DragMode::TopEdge},
        {"bottom edge", 100, 129, DragMode::BottomEdge},
        {"inside", 100, 80, DragMode::MoveAll},
        {"left edge beyond the bottom is nothing", 50, 140, std::nullopt},
        {"ten to the left is nothing", 40, 80, std::nullopt},
        {"far away", 250, 10, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Name(HoverZone(r, row.x, row.y)), Name(row.mode));
    }
    // A narrow rectangle: within reach of both sides, the left edge wins.
    EXPECT_EQ(Name(HoverZone({50, 40, 62, 120}, 56, 80)), "LeftEdge");
    // Saturated pixel values (a window far outside the record) do not overflow.
    constexpr int32_t big = std::numeric_limits<int32_t>::max();
    // The point 0,0 lies inside, yet its distances to these corners exceed the range of int32_t.
    EXPECT_EQ(HoverZone({-big - 1, -big - 1, big, big}, 0, 0), DragMode::MoveAll);
}

// An edge moves only while the opposite edges stay more than 10 pixels apart: 139 against a right
// edge at 150 leaves 11 and is taken, but 140 leaves 10 and is refused. A corner applies its x
// rule and its y rule separately, and the frame's box clamps every result.
TEST(ZoomSelection, DragsKeepTenPixelsAndStayInTheFrame) {
    const ChannelStrip f = Frame(); // box 5..276 x 3..166
    const SelectionRect r{50, 40, 150, 120};
    struct Row {
        const char* name;
        DragMode mode;
        int32_t x, y;
        SelectionRect expected;
    } rows[] = {
        {"left edge follows", DragMode::LeftEdge, 30, 999, {30, 40, 150, 120}},
        {"left edge 11 from the right", DragMode::LeftEdge, 139, 80, {139, 40, 150, 120}},
        {"left edge 10 from the right stays", DragMode::LeftEdge, 140, 80, r},
        {"left edge past the right stays", DragMode::LeftEdge, 200, 80, r},
        {"right edge 10 from the left stays", DragMode::RightEdge, 60, 80, r},
        {"right edge beyond the frame is held", DragMode::RightEdge, 400, 80, {50, 40, 276, 120}},
        {"top edge", DragMode::TopEdge, 0, 100, {50, 100, 150, 120}},
        {"top edge 10 from the bottom stays", DragMode::TopEdge, 0, 110, r},
        {"bottom edge above the frame's top", DragMode::BottomEdge, 0, 500, {50, 40, 150, 166}},
        {"top-left out of the frame", DragMode::TopLeft, -20, -20, {5, 3, 150, 120}},
        {"top-right: each rule on its own", DragMode::TopRight, 55, 20, {50, 20, 150, 120}},
        // dragging the bottom-left corner upward moves the bottom edge, not the top
        {"bottom-left upward", DragMode::BottomLeft, 60, 80, {60, 40, 150, 80}},
        {"bottom-right shrinks", DragMode::BottomRight, 100, 90, {50, 40, 100, 90}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The anchor does not matter outside MoveAll; it is checked only to show that it stays
        // unmoved.
        PixelAnchor anchor{7, 7};
        EXPECT_EQ(DragSelection(r, row.mode, row.x, row.y, anchor, f), row.expected);
        EXPECT_EQ(anchor.x, 7); // only MoveAll moves the anchor
    }
}

// MoveAll shifts by the pointer's distance from the anchor: 110 - 100 = 10 and 75 - 80 = -5. Near
// a border the 100 × 80 size is kept, so left 5 gives right 105, and bottom 166 gives top 86.
TEST(ZoomSelection, MoveAllKeepsTheSizeAgainstTheBorder) {
    const ChannelStrip f = Frame();
    const SelectionRect r{50, 40, 150, 120};
    struct Row {
        const char* name;
        int32_t x, y;
        SelectionRect expected;
    } rows[] = {
        {"by the pointer's movement", 110, 75, {60, 35, 160, 115}},
        {"stops at the left and top", -400, -400, {5, 3, 105, 83}},
        {"stops at the right and bottom", 900, 900, {176, 86, 276, 166}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PixelAnchor anchor{100, 80};
        EXPECT_EQ(DragSelection(r, DragMode::MoveAll, row.x, row.y, anchor, f), row.expected);
        // The anchor follows the pointer even when the border stopped the move.
        EXPECT_EQ(anchor.x, row.x);
        EXPECT_EQ(anchor.y, row.y);
    }
    // Successive moves are relative to the last position, not the first.
    PixelAnchor anchor{100, 80};
    // Two steps of 5 add up to 10, because each step measures from the anchor the previous step
    // left.
    SelectionRect moved = DragSelection(r, DragMode::MoveAll, 105, 80, anchor, f);
    moved = DragSelection(moved, DragMode::MoveAll, 110, 80, anchor, f);
    EXPECT_EQ(moved, (SelectionRect{60, 40, 160, 120}));
    // A rectangle larger than the frame is held inside it.
    anchor = {0, 0};
    // A rectangle larger than the frame cannot keep its size, so it becomes the frame's box
    // itself.
    EXPECT_EQ(DragSelection({-100, -100, 400, 400}, DragMode::MoveAll, 1, 1, anchor, f),
              (SelectionRect{5, 3, 276, 166}));
}

// Without farEdge the whole rectangle moves and stops at the frame with its size kept. With
// farEdge only the right or bottom edge moves: -95 would leave 5 pixels from the left edge and is
// refused, and 900 is held at 276.
TEST(ZoomSelection, ArrowKeysMoveTheRectangleOrItsFarEdges) {
    const ChannelStrip f = Frame();
    const SelectionRect r{50, 40, 150, 120};
    struct Row {
        const char* name;
        int32_t dx, dy;
        bool farEdge;
        SelectionRect expected;
    } rows[] = {
        {"moves right", 1, 0, false, {51, 40, 151, 120}},
        {"moves up", 0, -1, false, {50, 39, 150, 119}},
        {"stops at the frame", -100, 0, false, {5, 40, 105, 120}},
        {"right edge out", 1, 0, true, {50, 40, 151, 120}},
        {"bottom edge in", 0, -1, true, {50, 40, 150, 119}},
        {"keeps ten pixels from the near edge", -95, 0, true, {50, 40, 150, 120}},
        {"far edge held in the frame", 900, 0, true, {50, 40, 276, 120}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NudgeSelection(r, row.dx, row.dy, row.farEdge, f), row.expected);
    }
}
