// Pixel arithmetic of the display, its axes and gain, and the display list.

#include "display/axis_ticks.h"
#include "display/display_gain.h"
#include "display/display_list.h"
#include "display/display_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tav;

namespace {

// Column = Left + truncated (x − xMin)·xScale, and row = Bottom − truncated (v − yMin)·yScale. For
// example, v = 0 gives 2048·300/4096 = 150, so the row is 320 − 150 = 170.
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

// The offset is held within the int32 range before the edge is applied, and the sum is held there
// too. A +∞ level thus gives 320 − INT32_MAX = INT32_MIN + 321, while 1e30 samples stay at
// INT32_MAX rather than wrapping. A NaN offset counts as 0.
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

// The inverse mapping is clamped to the displayed range. Column 50 at one pixel per sample from
// xMin 100 gives 150. Row 200 is 200 rows above Bottom 400, which at 0.2 rows per count is 1000
// counts above −1000, giving 0.
TEST(DisplayMath, PointerPositionsStayInTheDisplayedRange) {
    ChannelStrip ch;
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

// Sample i lands at x = 10·i and row 100 − value, so 150 and 160 lie above the top edge at row 0
// and 40 lands at row 60.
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
    // Leaving the strip draws only to the edge. The outside stretch moves the pen along the edge
    // without drawing, and re-entry draws a line from that edge point.
    const std::vector<std::tuple<PenMove, int, int>> expected = {
        {PenMove::MoveTo, 0, 50},  // first sample
        {PenMove::LineTo, 10, 0},  // one line to the edge
        {PenMove::MoveTo, 20, 0},  // along the edge without drawing
        {PenMove::LineTo, 30, 60}, // back inside, joined from the edge point
    };
    EXPECT_EQ(moves, expected);
}

// Each new selection takes the next free slot and becomes Current while earlier entries turn
// Former. Reselecting a listed record only changes the statuses, so slot 3 stays 0, which marks it
// empty. Auto erase leaves the selected record alone in slot 0 and requests a redraw.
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

// Once all DisplayListSize slots hold records, record 500 finds no slot, yet the entry that was
// current still turns Former.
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

// Steps are clamped to the shown range, with 100.5..900.7 giving samples 100..900. A step of
// INT32_MAX must not overflow from+step. CountsPerRow rounds 4096/300 ≈ 13.65 to 14 and never
// returns less than 1, including when yScale is 0.
TEST(DisplayMath, KeyStepsStayInTheDisplayedRange) {
    ChannelStrip c;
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

// The raw step is span·spacing/pixels, rounded up to a round value: 300·30/300 = 30 becomes 50,
// and 4·30/300 = 0.4 becomes 0.5. Values that are already round, such as 2 and 10, are kept. An
// empty, zero, NaN or infinite input gives 0.
TEST(AxisTicks, RoundStepsKeepTicksApart) {
    const struct {
        const char* name;
        double span, pixels, spacing, step;
    } rows[] = {
        {"the whole range over 300 rows", 300, 300, 30, 50},
        {"a gain of 2 mV", 4, 300, 30, 0.5},
        {"a whole record of 10.24 ms", 10.24, 473, 45, 1},
        {"exactly a round step", 20, 100, 10, 2},
        {"exactly a power of ten", 100, 100, 10, 10},
        {"nothing to divide", 0, 300, 30, 0},
        {"no pixels", 300, 0, 30, 0},
        {"no number", std::numeric_limits<double>::quiet_NaN(), 300, 30, 0},
        {"an endless span", std::numeric_limits<double>::infinity(), 300, 30, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(RoundTickStep(row.span, row.pixels, row.spacing), row.step);
    }
}

namespace {

// About 0.0732 mV per count.
constexpr double MVPerCount = 0.15 / 2.048; // the converter's ±150 mV over ±2048 counts

// Samples 0..1023 over 473 columns, and the count range over 300 rows.
PlotMapping FullStrip() {
    ChannelStrip s = WholeRecordStrip(1024);
    s.Right = 473;
    s.Bottom = 300;
    s.xScale = 473.0f / 1023.0f;
    s.yScale = 300.0f / 4095.0f;
    return MappingOf(s);
}

std::vector<double> Values(const std::vector<AxisTick>& ticks) {
    std::vector<double> values;
    for (const AxisTick& t : ticks)
        values.push_back(t.value);
    return values;
}

} // namespace

// The strip spans about ±150 mV, so the step is 50. The top count, 2047, is only 149.93 mV, so 150
// is not shown. A zero level of 1000 counts subtracts 1000·0.0732 ≈ 73.2 mV, giving −223 to 77 mV
// and ticks from −200 to 50. At ±2 mV, the 4 mV span over 300 rows gives half-millivolt steps, and
// 0 mV falls on row 150.
TEST(AxisTicks, VoltageTicksFollowTheZeroLevelAndTheGain) {
    const PlotMapping m = FullStrip();
    const auto ticks = VoltageTicks(m, 0, MVPerCount, 30);
    EXPECT_EQ(Values(ticks), (std::vector<double>{-150, -100, -50, 0, 50, 100}));
    EXPECT_EQ(ticks.front().pixel, 300) << "the lowest count is the strip's bottom row";
    EXPECT_EQ(ticks[3].pixel, SampleRow(m, 0)) << "0 mV on the zero level, as a trace lands";

    // A zero level dragged up by 1000 counts: every value reads 73 mV less.
    const auto moved = VoltageTicks(m, 1000, MVPerCount, 30);
    EXPECT_EQ(Values(moved), (std::vector<double>{-200, -150, -100, -50, 0, 50}));
    EXPECT_EQ(moved[4].pixel, SampleRow(m, 1000));

    // At ±2 mV around the zero level, half-millivolt ticks top to bottom.
    ChannelStrip narrow = WithGain(WholeRecordStrip(1024), 2, 0, MVPerCount);
    narrow.Bottom = 300;
    narrow.yScale = static_cast<float>(300 / (double{narrow.yMax} - narrow.yMin));
    const auto fine = VoltageTicks(MappingOf(narrow), 0, MVPerCount, 30);
    ASSERT_GE(fine.size(), 8u);
    EXPECT_DOUBLE_EQ(fine[0].value, -2);
    EXPECT_DOUBLE_EQ(fine[1].value, -1.5);
    EXPECT_NEAR(fine[4].pixel, 150, 1) << "0 mV mid-strip";
    for (size_t i = 1; i < fine.size(); ++i)
        EXPECT_LT(fine[i].pixel, fine[i - 1].pixel) << "higher values higher up";

    EXPECT_TRUE(VoltageTicks(m, 0, 0, 30).empty()) << "no scale, no ticks";
}

// At 0.01 ms per sample, samples 0..1023 span 10.23 ms, and the one-millisecond step gives ticks 0
// through 10, with 5 ms at sample 500. After zooming to sample 256.8, which is 2.568 ms, the first
// tick is 3 ms at sample 300.
TEST(AxisTicks, TimeTicksFollowTheDisplayedWindow) {
    const PlotMapping whole = FullStrip();
    const auto ticks = TimeTicks(whole, 0.01, 45);
    EXPECT_EQ(Values(ticks), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ticks[0].pixel, 0);
    EXPECT_EQ(ticks[5].pixel, SampleColumn(whole, 500));

    // Magnified to samples 256.8..1023 (2.568 ms on): the first round ms inside.
    PlotMapping zoomed = whole;
    zoomed.xMin = 256.8;
    zoomed.xScale = 473 / (1023 - 256.8);
    const auto later = TimeTicks(zoomed, 0.01, 45);
    ASSERT_FALSE(later.empty());
    EXPECT_DOUBLE_EQ(later.front().value, 3);
    EXPECT_EQ(later.front().pixel, SampleColumn(zoomed, 300));
    EXPECT_TRUE(TimeTicks(whole, 0, 45).empty()) << "no sampling interval yet";
}

// The half-range in counts is mV / perCount, so 2 mV gives 2/0.0732 ≈ 27.31 counts and 20 mV gives
// ≈ 273.07. A window that would pass 2047 or −2048 is shifted back inside at full width. 150 mV, a
// zero scale or a NaN centre all give the whole −2048..2047 range.
TEST(DisplayGain, NarrowsAroundTheCentreWithinTheConvertersRange) {
    const struct {
        const char* name;
        int32_t mV;
        double centre, perCount;
        float yMin, yMax;
    } rows[] = {
        {"widest: the whole range", 150, 500, MVPerCount, -2048, 2047},
        {"±2 mV around 0", 2, 0, MVPerCount, -27.3067f, 27.3067f},
        {"±20 mV around a zero level at 100", 20, 100, MVPerCount, 100 - 273.067f, 100 + 273.067f},
        {"near the top: shifted down, not narrowed", 10, 2040, MVPerCount, 2047 - 273.067f, 2047},
        {"near the bottom", 10, -2048, MVPerCount, -2048, -2048 + 273.067f},
        {"no scale: the whole range", 2, 0, 0, -2048, 2047},
        {"no centre: the whole range", 2, std::numeric_limits<double>::quiet_NaN(), MVPerCount,
         -2048, 2047},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ChannelStrip s = WithGain(WholeRecordStrip(1024), row.mV, row.centre, row.perCount);
        EXPECT_NEAR(s.yMin, row.yMin, 1e-2);
        EXPECT_NEAR(s.yMax, row.yMax, 1e-2);
        EXPECT_EQ(s.xMax, 1023) << "the time window stays";
    }
    // 5 is accepted as a gain step index, while 7 is not a step and maps to index 0.
    EXPECT_EQ(GainStepIndex(5), 5);
    EXPECT_EQ(GainStepIndex(7), 0) << "not a step: the widest";
}
