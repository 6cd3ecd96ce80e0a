#pragma once

// The printed page's arithmetic: margins and pen width in printer pixels, the channel strips, the
// calibration bars, and the tracing of a record into its strip. Page pixels are the printer's
// (or any page-sized device's); sums saturate instead of overflowing.

#include "channel_strip.h"
#include "display_math.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tav {

// What the page's device reports: its size in pixels, its physical size in millimetres and its
// horizontal resolution.
struct PageMetrics {
    int32_t widthPx = 0, heightPx = 0;
    double widthMm = 0, heightMm = 0;
    int32_t dpiX = 0;
};

// The print dialog's values as typed (unclamped): margins in cm, line thickness in points.
struct PageSettings {
    double leftCm = 2.5, topCm = 2.5, rightCm = 2.5, bottomCm = 2.5;
    double thicknessPts = 1.0;
};

// Typed lengths are held within these bounds before they become pixels, so an absurd text gives
// a far-off but finite position instead of an overflow.
constexpr double MaxPageCm = 1000.0;
constexpr double MaxLinePoints = 1000.0;
// Calibration bars are held within this many pixels of their origin.
constexpr int32_t MaxBarPixels = 1 << 20;

// Trunc(width px * cm * 10 / width mm) for axis "H" or "h"; any other axis uses the height.
// A device without a physical size gives 0.
[[nodiscard]] int32_t PrinterCmToPixels(const PageMetrics& page, std::string_view axis, double cm);
// Trunc(points * dpi / 72).
[[nodiscard]] int32_t PrinterPointsToPixels(const PageMetrics& page, int32_t points);

struct PagePoint {
    int32_t x = 0, y = 0;
    bool operator==(const PagePoint&) const = default;
};

struct PageBox {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const PageBox&) const = default;
};

struct PageLayout {
    int32_t left = 0, top = 0, right = 0, bottom = 0; // margins in pixels
    int32_t penWidth = 0;                             // traces and bars, pixels
    int32_t lineHeight = 0;                           // h: height of a line of 12-point text
    int32_t areaTop = 0;                              // top + 2h
    int32_t stripHeight = 0;                          // (page height - areaTop - bottom) div n
    int32_t numChannels = 1;                          // strips in use (1 or 2)
    std::array<PageBox, 2> strips{};
};

// Margins, pen width and strips for `numChannels` channels (held within 1..2), with text lines
// `lineHeight` pixels high. Strip k spans the area below the header from the left margin to the
// page width less the right margin.
[[nodiscard]] PageLayout LayoutPage(const PageMetrics& page, const PageSettings& settings,
                                    int32_t lineHeight, int32_t numChannels);

// The channel's display window mapped onto a page strip: xScale = (Right - Left) / (xMax - xMin),
// yScale = (Bottom - Top) / (yMax - yMin).
[[nodiscard]] PlotMapping StripMapping(const ChannelStrip& view, const PageBox& strip);

// Pixels of 1 ms: Trunc(0.001 * xScale / dt), dt in seconds. None while no sampling interval is
// known (dt not positive) or the bar would not fit any page.
[[nodiscard]] std::optional<int32_t> TimeBarLength(double xScale, double dt);
// Pixels of 10 channel units: Trunc(10 * yScale / adcScale). None without a positive scale, and
// none when the bar would rise beyond the top of its strip (`stripHeight` pixels high), where it
// would run through the other strip or the header.
[[nodiscard]] std::optional<int32_t> AmplitudeBarLength(double yScale, double adcScale,
                                                        int32_t stripHeight);

struct PageBar {
    PagePoint origin, end;
    bool operator==(const PageBar&) const = default;
};

// The 1 ms bar: from (left margin, page height - bottom margin + h), `length` pixels to the right.
[[nodiscard]] PageBar TimeBar(const PageLayout& layout, const PageMetrics& page, int32_t length);
// A strip's amplitude bar: rising `length` pixels from (strip Left - labelWidth, strip Bottom).
[[nodiscard]] PageBar AmplitudeBar(const PageBox& strip, int32_t labelWidth, int32_t length);
// "%5.4g " of 10, a blank and the units, cut to 10 characters ("   10  mV").
[[nodiscard]] std::string AmplitudeLabel(const std::string& units);

} // namespace tav
