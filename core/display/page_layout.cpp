/*
 * Turns the print dialog's values and the device's metrics into printer-pixel margins, pen width,
 * channel strips and calibration bars. LayoutPage converts the margins with PrinterCmToPixels and
 * the thickness with PrinterPointsToPixels. It then stacks the strips below a header two text
 * lines high. StripMapping maps a channel's display window onto one strip. The bar functions take
 * that mapping's scales to size the calibration bars and to place them. Typed values are bounded
 * first and integer sums saturate, so odd input gives distant positions instead of overflow.
 */
#include "page_layout.h"

#include "text/text_numbers.h"
#include "text/truncation.h"

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// NaN fails value == value and becomes 0. Infinities clamp to plus or minus limit.
double Bounded(double value, double limit) {
    if (!(value == value))
        return 0;
    return std::clamp(value, -limit, limit);
}

// The MaxBarPixels bound also keeps the value within Trunc's int32 range.
std::optional<int32_t> BarLength(double pixels) {
    if (!std::isfinite(pixels) || std::fabs(pixels) > MaxBarPixels)
        return std::nullopt;
    return Trunc(pixels);
}

} // namespace

// Example: a page 4800 px across 200 mm with a 2.5 cm margin gives 4800 * 25 / 200 = 600 pixels. A
// non-positive millimetre size gives 0, so the division is never made.
int32_t PrinterCmToPixels(const PageMetrics& page, std::string_view axis, double cm) {
    cm = Bounded(cm, MaxPageCm);
    const bool horizontal = axis.size() == 1 && (axis[0] == 'H' || axis[0] == 'h');
    if (horizontal)
        return page.widthMm > 0 ? Trunc(page.widthPx * (cm * 10) / page.widthMm) : 0;
    return page.heightMm > 0 ? Trunc(page.heightPx * 10 * cm / page.heightMm) : 0;
}

// Example: 1 point at 600 dpi gives 8.33, which truncates to 8 pixels.
int32_t PrinterPointsToPixels(const PageMetrics& page, int32_t points) {
    return Trunc(static_cast<double>(points) * page.dpiX / 72);
}

PageLayout LayoutPage(const PageMetrics& page, const PageSettings& settings, int32_t lineHeight,
                      int32_t numChannels) {
    PageLayout l;
    l.left = PrinterCmToPixels(page, "H", settings.leftCm);
    l.right = PrinterCmToPixels(page, "H", settings.rightCm);
    l.top = PrinterCmToPixels(page, "V", settings.topCm);
    l.bottom = PrinterCmToPixels(page, "V", settings.bottomCm);
    // A negative thickness draws as thin as a zero one.
    const double points =
        std::clamp(Bounded(settings.thicknessPts, MaxLinePoints), 0.0, MaxLinePoints);
    // The points are truncated before conversion, so 1.5 pt draws as 1 pt.
    l.penWidth = PrinterPointsToPixels(page, Trunc(points));
    l.lineHeight = lineHeight;
    l.numChannels = std::clamp(numChannels, 1, 2);
    l.areaTop = Saturate(int64_t{l.top} + 2 * int64_t{lineHeight});
    // Integer division can leave up to numChannels - 1 rows unused above the bottom margin.
    l.stripHeight = Saturate((int64_t{page.heightPx} - l.areaTop - l.bottom) / l.numChannels);
    for (int32_t k = 0; k < l.numChannels; ++k) {
        PageBox& box = l.strips[static_cast<size_t>(k)];
        box.Left = l.left;
        box.Right = Saturate(int64_t{page.widthPx} - l.right);
        box.Top = Saturate(int64_t{l.areaTop} + int64_t{k} * l.stripHeight);
        box.Bottom = Saturate(int64_t{box.Top} + l.stripHeight);
    }
    return l;
}

// Example: a strip from 300 to 4500 showing samples 0 to 1000 gets 4.2 pixels per sample.
PlotMapping StripMapping(const ChannelStrip& c, const PageBox& strip) {
    PlotMapping m;
    m.xMin = c.xMin;
    m.yMin = c.yMin;
    m.xScale =
        (static_cast<double>(strip.Right) - strip.Left) / (static_cast<double>(c.xMax) - c.xMin);
    m.yScale =
        (static_cast<double>(strip.Bottom) - strip.Top) / (static_cast<double>(c.yMax) - c.yMin);
    m.Left = strip.Left;
    m.Right = strip.Right;
    m.Top = strip.Top;
    m.Bottom = strip.Bottom;
    return m;
}

// Example: xScale 4.2 and dt 0.0001 s give 0.001 * 4.2 / 0.0001 = 42 pixels. A NaN dt fails dt > 0
// and gives no bar.
std::optional<int32_t> TimeBarLength(double xScale, double dt) {
    if (!(dt > 0))
        return std::nullopt;
    return BarLength(0.001 * xScale / dt);
}

// Example: yScale 0.5 and adcScale 0.1 give 50 pixels. The bar is refused when it is longer than
// the strip or negative.
std::optional<int32_t> AmplitudeBarLength(double yScale, double adcScale, int32_t stripHeight) {
    if (!(adcScale > 0))
        return std::nullopt;
    const auto length = BarLength(10 * yScale / adcScale);
    if (!length || *length < 0 || *length > stripHeight)
        return std::nullopt;
    return length;
}

PageBar TimeBar(const PageLayout& layout, const PageMetrics& page, int32_t length) {
    const PagePoint origin{layout.left,
                           Saturate(int64_t{page.heightPx} - layout.bottom + layout.lineHeight)};
    return {origin, {Saturate(int64_t{origin.x} + length), origin.y}};
}

PageBar AmplitudeBar(const PageBox& strip, int32_t labelWidth, int32_t length) {
    // The bar stands labelWidth pixels left of the strip. It rises by lowering y, because rows
    // grow downward.
    const PagePoint origin{Saturate(int64_t{strip.Left} - labelWidth), strip.Bottom};
    return {origin, {origin.x, Saturate(int64_t{origin.y} - length)}};
}

std::string AmplitudeLabel(const std::string& units) {
    // The text is cut to 10 characters, so units longer than the room left lose their tail.
    return (FormatText("%5.4g ", {10.0L}) + " " + units).substr(0, 10);
}

} // namespace tav
