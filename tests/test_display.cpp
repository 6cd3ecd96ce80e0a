// Pixel arithmetic of the display and the display list.

#include "display_list.h"
#include "display_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tav;

namespace {

PlotMapping Strip() {
    // 1024 samples over 512 pixels, 4096 counts over 300 pixels, strip at (10, 20)-(522, 320).
    PlotMapping m;
    m.xMin = 0;
    m.xScale = 0.5;
    m.yMin = -2048;
    m.yScale = 300.0 / 4096.0;
    m.Left = 10;
    m.Right = 522;
    m.Top = 20;
    m.Bottom = 320;
    return m;
}

} // namespace

TEST(DisplayMath, SampleToPixelTruncatesAndSaturates) {
    const PlotMapping m = Strip();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double x, v;
        int32_t column, row;
    } rows[] = {
        {"origin", 0, -2048, 10, 320},
        {"truncates toward zero", 3, 0, 11, 170},            // 1.5 px -> 1; 150 px exactly
        {"negative offsets truncate up", -3, -2100, 9, 323}, // -1.5 -> -1; -3.8 -> -3
        {"far out saturates", 1e30, -1e30, INT32_MAX, INT32_MAX},
        {"infinities saturate", -inf, inf, INT32_MIN + 10, INT32_MIN + 320 + 1},
        {"NaN lands on the origin", nan, nan, 10, 320},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SampleColumn(m, row.x), row.column);
        EXPECT_EQ(SampleRow(m, row.v), row.row);
    }
}

TEST(DisplayMath, PointerPositionsStayInTheDisplayedRange) {
    TChannel ch;
    ch.xMin = 100;
    ch.xMax = 611;
    ch.yMin = -1000;
    ch.yMax = 999;
    ch.Left = 0;
    ch.Right = 512;
    ch.Top = 0;
    ch.Bottom = 400;
    ch.xScale = 1;
    ch.yScale = 0.2f;
    EXPECT_EQ(IndexAtColumn(ch, 50), 150);
    EXPECT_EQ(IndexAtColumn(ch, -5000), 100);
    EXPECT_EQ(IndexAtColumn(ch, 5000), 611);
    EXPECT_EQ(LevelAtRow(ch, 200), 0);
    EXPECT_EQ(LevelAtRow(ch, 10000), -1000);
    EXPECT_EQ(LevelAtRow(ch, -10000), 999);
}

TEST(DisplayMath, TraceClipsRunsOutsideTheStrip) {
    PlotMapping m;
    m.xScale = 10;
    m.yScale = 1;
    m.Left = 0;
    m.Right = 100;
    m.Top = 0;
    m.Bottom = 100;
    // inside, two above the strip, inside again
    const std::vector<int16_t> samples = {50, 150, 160, 40};
    std::vector<std::tuple<PenMove, int, int>> moves;
    TraceRecord(m, samples, 4, 1, 0,
                [&](PenMove move, int x, int y) { moves.emplace_back(move, x, y); });
    const std::vector<std::tuple<PenMove, int, int>> expected = {
        {PenMove::MoveTo, 0, 50},  // first sample
        {PenMove::LineTo, 10, 0},  // one line to the edge
        {PenMove::MoveTo, 20, 0},  // along the edge without drawing
        {PenMove::LineTo, 30, 60}, // back inside, joined from the edge point
    };
    EXPECT_EQ(moves, expected);
}

TEST(DisplayList, OverlaysAndSelection) {
    TDisplayList list;
    ClearDisplayList(list);
    SelectForDisplay(list, 1, false);
    SelectForDisplay(list, 2, false);
    SelectForDisplay(list, 3, false);
    EXPECT_EQ(list.RecordNum[2], 3);
    EXPECT_EQ(list.Status[0], DisplayStatus::Former);
    EXPECT_EQ(list.Status[1], DisplayStatus::Former);
    EXPECT_EQ(list.Status[2], DisplayStatus::Current);

    SelectForDisplay(list, 1, false); // a listed record becomes current again
    EXPECT_EQ(list.Status[0], DisplayStatus::Current);
    EXPECT_EQ(list.Status[2], DisplayStatus::Former);
    EXPECT_EQ(list.RecordNum[3], 0);

    SelectForDisplay(list, 2, true); // auto erase keeps only the selected record
    EXPECT_EQ(list.RecordNum[0], 2);
    EXPECT_EQ(list.RecordNum[1], 0);
    EXPECT_TRUE(list.Redraw);
}

TEST(DisplayList, AFullListAddsNothing) {
    TDisplayList list;
    ClearDisplayList(list);
    for (int r = 1; r <= DisplayListSize; ++r)
        SelectForDisplay(list, r, false);
    SelectForDisplay(list, 500, false);
    for (int i = 0; i < DisplayListSize; ++i)
        ASSERT_NE(list.RecordNum[size_t(i)], 500);
    EXPECT_EQ(list.Status[DisplayListSize - 1], DisplayStatus::Former)
        << "the former selection is an overlay";
}

TEST(DisplayMath, KeyStepsStayInTheDisplayedRange) {
    TChannel c;
    c.xMin = 100.5f;
    c.xMax = 900.7f;
    c.yMin = -2048;
    c.yMax = 2047;
    c.yScale = 300.0f / 4096.0f;
    struct Row {
        const char* name;
        int32_t from, step, index, level;
    } rows[] = {
        {"one step", 500, 1, 501, 501},
        {"ten back", 500, -10, 490, 490},
        {"held at the first shown sample and lowest count", 105, -10, 100, 95},
        {"held at the last shown sample and highest count", 2040, 10, 900, 2047},
        {"no overflow", 2000, std::numeric_limits<int32_t>::max(), 900, 2047},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StepIndex(c, row.from, row.step), row.index);
        EXPECT_EQ(StepLevel(c, row.from, row.step), row.level);
    }
    EXPECT_EQ(CountsPerRow(c), 14) << "4096 counts over 300 rows";
    c.yScale = 2.0f;
    EXPECT_EQ(CountsPerRow(c), 1) << "zoomed in: a count spans rows";
    c.yScale = 0.0f;
    EXPECT_EQ(CountsPerRow(c), 1) << "no layout yet";
}
