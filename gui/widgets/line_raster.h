#pragma once

// The pixels of an aliased one-pixel line, found as the painter's cosmetic pen finds them for a
// line drawn on its own with flat caps: clipped roughly to the device in floating point, then
// stepped along its major axis in fixed point (26.6 for the ends, 16.16 for the slope), the last
// pixel left out. The canvas writes these pixels straight into its image, which costs a small
// fraction of a painter call per line; a test holds them to the painter's own.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace tav::gui::widgets {

namespace line_raster_detail {

// The slope (numerator / denominator) in 16.16 fixed point, the quotient truncated.
inline int FixedSlope(int numerator, int denominator) {
    return static_cast<int>((static_cast<int64_t>(numerator) * 65536) / denominator);
}

inline int To26Dot6(double v) {
    return static_cast<int>(v * 64.0);
}

// Moves the start (x1, y1) along the line onto the boundary `edge` of the coordinate `a`.
inline void MoveStartTo(double edge, double& a1, double& b1, double a2, double b2) {
    b1 += (b2 - b1) / (a2 - a1) * (edge - a1);
    a1 = edge;
}

// Moves the end (x2, y2) onto the boundary `edge` of the coordinate `a`.
inline void MoveEndTo(double edge, double a1, double b1, double& a2, double& b2) {
    b2 += (b2 - b1) / (a2 - a1) * (edge - a2);
    a2 = edge;
}

// Clips one coordinate of the line to [low, high]; false when the line lies wholly outside.
inline bool ClipAxis(double low, double high, double& a1, double& b1, double& a2, double& b2) {
    if (a1 < low) {
        if (a2 <= low)
            return false;
        MoveStartTo(low, a1, b1, a2, b2);
    } else if (a1 > high) {
        if (a2 >= high)
            return false;
        MoveStartTo(high, a1, b1, a2, b2);
    }
    if (a2 < low)
        MoveEndTo(low, a1, b1, a2, b2);
    else if (a2 > high)
        MoveEndTo(high, a1, b1, a2, b2);
    return true;
}

// Steps along the major axis `a` (from a1 to a2, in 26.6) and calls plot(a, b) for each pixel.
template <class Plot> void StepAlongMajorAxis(int a1, int b1, int a2, int b2, Plot&& plot) {
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const int slope = FixedSlope(b2 - b1, a2 - a1);
    int a = (a1 + 32) >> 6;
    const int end = (a2 + 32) >> 6;
    if (a == end)
        return;
    const int round = slope > 0 ? 32 : 0;
    int b = (b1 * 1024) + ((((a * 64) + round - a1) * slope) >> 6);
    for (; a < end; ++a, b += slope)
        plot(a, b >> 16);
}

} // namespace line_raster_detail

// Calls plot(x, y) for each pixel of the line from (x1, y1) to (x2, y2), in device pixels, that
// lies on a device of `width` x `height` pixels.
template <class Plot>
void ForEachLinePixel(double x1, double y1, double x2, double y2, int width, int height,
                      Plot&& plot) {
    using namespace line_raster_detail;
    auto plotInside = [&](int x, int y) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            plot(x, y);
    };
    if (x1 == x2 && y1 == y2) { // a point, rounded to the nearest pixel
        plotInside(static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)));
        return;
    }
    if (!ClipAxis(-1.0, width + 1.0, x1, y1, x2, y2) ||
        !ClipAxis(-1.0, height + 1.0, y1, x1, y2, x2))
        return;
    const int fx1 = To26Dot6(x1), fy1 = To26Dot6(y1);
    const int fx2 = To26Dot6(x2), fy2 = To26Dot6(y2);
    if (std::abs(fx2 - fx1) < std::abs(fy2 - fy1))
        StepAlongMajorAxis(fy1, fx1, fy2, fx2, [&](int y, int x) { plotInside(x, y); });
    else if (fx1 != fx2)
        StepAlongMajorAxis(fx1, fy1, fx2, fy2, plotInside);
}

} // namespace tav::gui::widgets
