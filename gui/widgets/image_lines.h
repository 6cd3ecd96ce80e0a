#pragma once

// Lines written straight into the pixels of an RGB32 image, without the painter: one-pixel lines
// on exactly the pixels the painter's one-pixel pen sets, wide ones with a square pen tip.

#include <QPoint>
#include <QTransform>

#include <cstdint>
#include <span>

namespace tav::gui::widgets {

// An RGB32 image's pixels; `pixels` is null when there is no such image.
struct ImagePixels {
    uint32_t* pixels = nullptr;
    qsizetype perLine = 0; // pixels from one row to the next
    int width = 0;
    int height = 0;
};

enum class PixelChange { Copy, Xor };

// Lines through `points` (mapped to the image's pixels by `toPixels`, a scale and translation),
// `side` pixels wide, in colour `rgb`. Copying, each pixel of a wide line's one-pixel line becomes
// a square (no notches where a trace turns); in XOR, where a pixel must change only once, the
// one-pixel line is repeated side by side across its direction of travel.
void WriteLines(const ImagePixels& image, std::span<const QPoint> points,
                const QTransform& toPixels, int side, uint32_t rgb, PixelChange change);

} // namespace tav::gui::widgets
