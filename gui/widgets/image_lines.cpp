#include "image_lines.h"

#include "line_raster.h"

#include <cmath>

namespace tav::gui::widgets {

namespace {

// A pixel of an RGB32 image, changed by a line's colour as the painter's mode does.
template <PixelChange Mode> void SetPixel(uint32_t& pixel, uint32_t rgb) {
    if constexpr (Mode == PixelChange::Xor)
        pixel ^= rgb & 0x00FFFFFFu;
    else
        pixel = rgb | 0xFF000000u;
}

// Lines of one colour and one change into the image.
template <PixelChange Mode> struct LineWriter {
    const ImagePixels& image;
    uint32_t rgb;

    void set(int x, int y) const {
        SetPixel<Mode>(image.pixels[static_cast<qsizetype>(y) * image.perLine + x], rgb);
    }
    void setInside(int x, int y) const {
        if (x >= 0 && x < image.width && y >= 0 && y < image.height)
            set(x, y);
    }
    void oneLine(QPointF a, QPointF b) const {
        ForEachLinePixel(a.x(), a.y(), b.x(), b.y(), image.width, image.height,
                         [this](int x, int y) { set(x, y); });
    }
    // In XOR the copies side by side never overlap: a one-pixel line has one pixel per row when
    // it runs mostly up or down, one per column otherwise.
    void wideLine(QPointF a, QPointF b, int side) const {
        const int low = -(side - 1) / 2, high = low + side - 1;
        if constexpr (Mode == PixelChange::Xor) {
            const bool mostlyDown = std::abs(b.x() - a.x()) < std::abs(b.y() - a.y());
            const QPointF across = mostlyDown ? QPointF(1, 0) : QPointF(0, 1);
            for (int k = low; k <= high; ++k)
                oneLine(a + k * across, b + k * across);
        } else {
            // Shifted by `side`, so that pixels just off the image whose squares reach into it
            // are still found.
            ForEachLinePixel(a.x() + side, a.y() + side, b.x() + side, b.y() + side,
                             image.width + 2 * side, image.height + 2 * side, [&](int x, int y) {
                                 for (int dy = low; dy <= high; ++dy)
                                     for (int dx = low; dx <= high; ++dx)
                                         setInside(x - side + dx, y - side + dy);
                             });
        }
    }
    void lines(std::span<const QPoint> points, const QTransform& t, int side) const {
        QPointF from = t.map(QPointF(points.front()));
        for (size_t i = 1; i < points.size(); ++i) {
            const QPointF to = t.map(QPointF(points[i]));
            if (side > 1)
                wideLine(from, to, side);
            else
                oneLine(from, to);
            from = to;
        }
    }
};

} // namespace

void WriteLines(const ImagePixels& image, std::span<const QPoint> points,
                const QTransform& toPixels, int side, uint32_t rgb, PixelChange change) {
    if (points.empty())
        return;
    if (change == PixelChange::Xor)
        LineWriter<PixelChange::Xor>{image, rgb}.lines(points, toPixels, side);
    else
        LineWriter<PixelChange::Copy>{image, rgb}.lines(points, toPixels, side);
}

} // namespace tav::gui::widgets
