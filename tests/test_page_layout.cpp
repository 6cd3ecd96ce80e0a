// The printed page's arithmetic: lengths in printer pixels, strips, calibration bars and the
// clipped tracing of a record onto a strip.

#include "display/page_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

using namespace tav;

namespace {

// A4 at 72 pixels per inch.
constexpr PageMetrics A4At72{595, 842, 210, 297, 72};

// The window covers all 1024 samples and the whole 12-bit count range from −2048 to 2047.
ChannelStrip FullWindow() {
    ChannelStrip c;
    c.xMin = 0;
    c.xMax = 1023;
    c.yMin = -2048;
    c.yMax = 2047;
    return c;
}

using Step = std::tuple<PenMove, int32_t, int32_t>;
constexpr PenMove M = PenMove::MoveTo;
constexpr PenMove L = PenMove::LineTo;

// Each pen move is recorded in order, so a test can compare the full path, moves included, against
// an expected list.
std::vector<Step> Trace(const PlotMapping& m, const std::vector<int16_t>& samples,
                        int32_t numSamples, int32_t numChannels, int32_t position) {
    std::vector<Step> steps;
    TraceRecord(
        m, samples, numSamples, numChannels, position,
        [&](PenMove move, int32_t x, int32_t y) { steps.emplace_back(move, x, y); },
        EdgeRounding::AddEdgeThenTruncate);
    return steps;
}

} // namespace

TEST(PageLayout, LengthsInPrinterPixels) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        PageMetrics page;
        const char* axis;
        double cm;
        int32_t expected;
    };
    // Pixels = Trunc(page pixels × mm / page mm). Lengths are held at 1000 cm, giving 595 × 10000
    // / 210 = 28333, and a device with a physical size of 0 gives 0.
    const Row rows[] = {
        {"horizontal 2.5 cm", A4At72, "H", 2.5, 70},          // 595 * 25 / 210 = 70.8
        {"axis compared without case", A4At72, "h", 2.5, 70}, //
        {"vertical 2.5 cm", A4At72, "V", 2.5, 70},            // 842 * 25 / 297 = 70.9
        {"vertical 5.0 cm", A4At72, "V", 5.0, 141},           // 141.8
        {"any other axis is vertical", A4At72, "x", 5.0, 141},
        {"20 cm is used as typed", A4At72, "H", 20, 566},
        {"negative truncates toward zero", A4At72, "H", -1, -28}, // -28.3
        {"absurd length held at 1000 cm", A4At72, "H", 1e30, 28333},
        {"not a number", A4At72, "H", nan, 0},
        {"device without a physical size", {595, 842, 0, 0, 72}, "H", 2.5, 0},
        {"1200 dpi A4 width", {9921, 14031, 210, 297, 1200}, "H", 2.5, 1181}, // 1181.07
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PrinterCmToPixels(row.page, row.axis, row.cm), row.expected);
    }

    // Points are scaled by dpi / 72 and truncated: at 300 dpi, 2 pt is 8.33, which becomes 8.
    EXPECT_EQ(PrinterPointsToPixels(A4At72, 2), 2);
    EXPECT_EQ(PrinterPointsToPixels({0, 0, 0, 0, 300}, 2), 8);   // 8.3
    EXPECT_EQ(PrinterPointsToPixels({0, 0, 0, 0, 600}, 10), 83); // 83.3
    EXPECT_EQ(PrinterPointsToPixels({0, 0, 0, 0, 600}, 0), 0);
}

TEST(PageLayout, MarginsPenAndStrips) {
    struct Row {
        const char* name;
        PageSettings settings;
        int32_t channels;
        PageLayout expected; // margins, pen, h, area top, strip height, channels, strips
    };
    // The area starts two line heights below the top margin: 70 + 2 × 14 = 98. The strip height is
    // 842 − 141 − 98 = 603, and a strip's right edge is 595 − 70 = 525. In the fourth row the 3 cm
    // top margin is 85, so the area starts at 113, and the 20 cm right margin (566) leaves the
    // strip ending at x = 29.
    const Row rows[] = {
        {"dialog's initial texts, one strip fills the area",
         {2.5, 2.5, 2.5, 5.0, 2},
         1,
         {70, 70, 70, 141, 2, 14, 98, 603, 1, {{{70, 98, 525, 701}, {}}}}},
        {"two channels share the area; the remainder pixel stays unused",
         {2.5, 2.5, 2.5, 5.0, 2},
         2,
         {70, 70, 70, 141, 2, 14, 98, 301, 2, {{{70, 98, 525, 399}, {70, 399, 525, 700}}}}},
        {"channel count held within 1..2",
         {2.5, 2.5, 2.5, 2.5, 1},
         7,
         {70, 70, 70, 70, 1, 14, 98, 337, 2, {{{70, 98, 525, 435}, {70, 435, 525, 772}}}}},
        {"thickness below one point gives a zero pen; margins as typed",
         {1, 3, 20, 2.5, 0.5},
         1,
         {28, 85, 566, 70, 0, 14, 113, 659, 1, {{{28, 113, 29, 772}, {}}}}},
        {"negative thickness draws as thin as zero",
         {2.5, 2.5, 2.5, 2.5, -3},
         0,
         {70, 70, 70, 70, 0, 14, 98, 674, 1, {{{70, 98, 525, 772}, {}}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 14 is the line height in pixels, from which the area top and the time bar's offset are
        // derived.
        const PageLayout l = LayoutPage(A4At72, row.settings, 14, row.channels);
        const PageLayout& e = row.expected;
        EXPECT_EQ(l.left, e.left);
        EXPECT_EQ(l.top, e.top);
        EXPECT_EQ(l.right, e.right);
        EXPECT_EQ(l.bottom, e.bottom);
        EXPECT_EQ(l.penWidth, e.penWidth);
        EXPECT_EQ(l.areaTop, e.areaTop);
        EXPECT_EQ(l.stripHeight, e.stripHeight);
        EXPECT_EQ(l.numChannels, e.numChannels);
        // Only the first numChannels strips are compared, since the rest are left unused.
        for (int k = 0; k < e.numChannels; ++k)
            EXPECT_EQ(l.strips[static_cast<size_t>(k)], e.strips[static_cast<size_t>(k)]);
    }
}

TEST(PageLayout, CalibrationBars) {
    const PageLayout l = LayoutPage(A4At72, {2.5, 2.5, 2.5, 5.0, 2}, 14, 1);
    const PlotMapping full = StripMapping(FullWindow(), l.strips[0]);
    // The strip's 455 pixels (525 − 70) cover the window's 1023 sample steps, and its 603 pixels
    // cover 4095 count steps.
    EXPECT_DOUBLE_EQ(full.xScale, 455.0 / 1023);
    EXPECT_DOUBLE_EQ(full.yScale, 603.0 / 4095);
    ChannelStrip zoomed = FullWindow();
    zoomed.xMin = 100;
    zoomed.xMax = 199;
    const PlotMapping narrow = StripMapping(zoomed, l.strips[0]);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        std::optional<int32_t> length;
        std::optional<int32_t> expected;
    };
    // The time bar is 1 ms / 10 µs = 100 samples, times xScale: 100 × 455/1023 = 44.48, which
    // becomes 44, or 100 × 455/99 = 459.6, which becomes 459, for the narrow window. The amplitude
    // bar is 10 divided by the per-count scale, times yScale: 136.5 counts × 603/4095 = 20.1,
    // which becomes 20. A bar of 603.5 truncates to 603 and still fits its 603-pixel strip.
    const Row rows[] = {
        {"1 ms at 10 us over the full window", TimeBarLength(full.xScale, 1e-5), 44}, // 44.48
        {"the narrower the window, the longer the bar", TimeBarLength(narrow.xScale, 1e-5), 459},
        {"no interval before the first record", TimeBarLength(full.xScale, 0), std::nullopt},
        {"negative interval", TimeBarLength(full.xScale, -1e-5), std::nullopt},
        {"interval not a number", TimeBarLength(full.xScale, nan), std::nullopt},
        {"interval too small for any page", TimeBarLength(full.xScale, 1e-30), std::nullopt},
        {"10 mV at the sweep's scale", AmplitudeBarLength(full.yScale, 0.15 / 2.048, 603), 20},
        {"10 units at a finer scale", AmplitudeBarLength(full.yScale, 0.01, 603), 147}, // 147.25
        {"no scale", AmplitudeBarLength(full.yScale, 0, 603), std::nullopt},
        // A fresh experiment's scale (0.3 / 4095 per count) would make 10 mV 20100 pixels high.
        {"taller than its strip", AmplitudeBarLength(full.yScale, 0.3 / 4095, 603), std::nullopt},
        {"exactly as tall as its strip",
         AmplitudeBarLength(full.yScale, 10 * full.yScale / 603.5, 603), 603},
        {"strip turned upside down by the margins", AmplitudeBarLength(-full.yScale, 0.01, -5),
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.length, row.expected);
    }

    // From the left margin, one line below the bottom margin's edge: 842 - 141 + 14.
    EXPECT_EQ(TimeBar(l, A4At72, 44), (PageBar{{70, 715}, {114, 715}}));
    // Left of the strip by the label's width, rising from its bottom.
    EXPECT_EQ(AmplitudeBar(l.strips[0], 40, 20), (PageBar{{30, 701}, {30, 681}}));
    // "10" is right-aligned in five places and followed by two spaces, and only the first three
    // letters of the unit are kept.
    EXPECT_EQ(AmplitudeLabel("mV"), "   10  mV");
    EXPECT_EQ(AmplitudeLabel("millivolts"), "   10  mil");
}

TEST(PageLayout, TraceClipsToTheStrip) {
    PlotMapping unit; // one pixel per sample and per count
    // With yScale 1 and Bottom 10, a sample s is drawn at y = 10 − s, and each sample advances x
    // by one pixel from Left.
    unit.xScale = 1;
    unit.yScale = 1;
    unit.Left = 10;
    unit.Right = 20;
    unit.Top = 0;
    unit.Bottom = 10;
    PlotMapping halves = unit; // the page truncates after adding the edge
    halves.xMin = 1;
    halves.xScale = 0.5;
    halves.yScale = 0.5;

    struct Row {
        const char* name;
        PlotMapping m;
        std::vector<int16_t> samples;
        int32_t numSamples, numChannels, position;
        std::vector<Step> expected;
    };
    // A segment that leaves the strip is drawn to the edge it crosses. Points that stay outside
    // only move the pen along the clamped position, and the next point back inside draws again. In
    // the third row x = 21 draws once at the right edge, and x = 22 only moves.
    const Row rows[] = {
        {"leaving above, along the edge unseen, back in, leaving below",
         unit,
         {5, 5, 15, 15, 15, 5, -3},
         7,
         1,
         0,
         {{M, 10, 5}, {L, 11, 5}, {L, 12, 0}, {M, 13, 0}, {M, 14, 0}, {L, 15, 5}, {L, 16, 10}}},
        {"edges count as inside",
         unit,
         {0, 10, 0},
         3,
         1,
         0,
         {{M, 10, 10}, {L, 11, 0}, {L, 12, 10}}},
        {"beyond the right edge only moves",
         unit,
         std::vector<int16_t>(13, 5),
         13,
         1,
         0,
         {{M, 10, 5},
          {L, 11, 5},
          {L, 12, 5},
          {L, 13, 5},
          {L, 14, 5},
          {L, 15, 5},
          {L, 16, 5},
          {L, 17, 5},
          {L, 18, 5},
          {L, 19, 5},
          {L, 20, 5},
          {L, 20, 5},
          {M, 20, 5}}},
        // X = Trunc(-0.5 + 10) = 9 is left of the strip; Y = Trunc(10 - 2.5) = 7.
        {"truncation after adding the edge",
         halves,
         {5, 5, 5},
         3,
         1,
         0,
         {{M, 10, 7}, {L, 10, 7}, {L, 10, 7}}},
        {"second of two interleaved channels",
         unit,
         {1, 2, 3, 4, 5, 6},
         3,
         2,
         1,
         {{M, 10, 8}, {L, 11, 6}, {L, 12, 4}}},
        {"stops at the end of the buffer", unit, {1, 2}, 5, 1, 0, {{M, 10, 9}, {L, 11, 8}}},
        {"position outside the buffer draws nothing", unit, {1, 2}, 2, 1, -1, {}},
    };
    // Interleaved channels are read every numChannels samples, starting at the channel given by
    // position, and tracing stops at the end of the buffer even when numSamples asks for more.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Trace(row.m, row.samples, row.numSamples, row.numChannels, row.position),
                  row.expected);
    }
}
