#pragma once

// Drawing on any paint device (the display's image, the magnification dialog's image, a page)
// with a pen position, colour, style and mode. Antialiasing is off so every line lands on the
// pixels the mapping names, and an XOR line drawn twice restores the pixels exactly.
// On an RGB32 image (or a premultiplied ARGB32 one, whose drawn pixels are opaque), solid opaque
// lines in copy or XOR mode are written straight into the image: one-pixel lines on exactly the
// painter's pixels, at a small part of a painter call's cost. The pen is set on the painter and
// the font made, with its metrics, only when they change.

#include "image_lines.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <QString>

#include <span>

class QPaintDevice;

namespace tav::gui::widgets {

enum class PenMode { Copy, Xor, Mask };

class Canvas {
public:
    explicit Canvas(QPaintDevice* device);

    void setPenColor(const QColor& color);
    [[nodiscard]] QColor penColor() const { return color_; }
    void setPenStyle(Qt::PenStyle style);
    [[nodiscard]] Qt::PenStyle penStyle() const { return style_; }
    void setPenMode(PenMode mode);
    [[nodiscard]] PenMode penMode() const { return mode_; }
    void setPenWidth(int width);
    [[nodiscard]] int penWidth() const { return width_; }
    void setFont(const QString& family, int points);
    void setFontColor(const QColor& color) { fontColor_ = color; }
    // Wide lines on an image drawn with a square pen tip (the screen's large look: quick, and
    // without notches where a trace turns) in place of the painter's stroke with flat caps.
    void setSquareWideLines(bool square) { squareWideLines_ = square; }

    void moveTo(int x, int y);
    void lineTo(int x, int y);
    void polyline(QPoint from, QPoint to);
    // Lines through `points`, leaving the pen at the last point. With the one-pixel pen the same
    // pixels as a lineTo to each point in turn, with the touched area worked out once for them
    // all; a wider pen draws them as one joined polyline.
    void polyline(std::span<const QPoint> points);
    void fillRect(const QRect& rect, const QColor& color);
    void focusRect(const QRect& rect); // dotted XOR outline, removed by drawing it again
    void textOut(int x, int y, const QString& text); // top-left of the text at (x, y)
    [[nodiscard]] QSize textExtent(const QString& text) const;

    QPainter& painter() { return painter_; }

    // The area drawn since the last call (pen widths included), for copying it to the screen.
    QRect takeDirty();
    // The area drawn since the last call as the parts drawn, not their bounding rectangle: for a
    // canvas of a few lines far apart (cursor lines across a picture).
    void setDirtyAsRegion(bool region) { dirtyAsRegion_ = region; }
    QRegion takeDirtyRegion();

private:
    void applyPen();
    // Draws the lines through `points` straight into the image; false when the image, the
    // painter's state or the pen calls for the painter.
    bool drawDirectly(std::span<const QPoint> points);

    ImagePixels image_; // the RGB32 image drawn on; no pixels for any other device
    bool squareWideLines_ = false;

    QPainter painter_;
    QFontMetrics metrics_; // of the painter's font
    QString fontFamily_;   // as last set; empty: the painter's own font
    int fontPoints_ = 0;
    QColor color_ = Qt::black;
    Qt::PenStyle style_ = Qt::SolidLine;
    PenMode mode_ = PenMode::Copy;
    int width_ = 0;
    QColor fontColor_ = Qt::black;
    QPoint position_;
    QRect dirty_;
    bool dirtyAsRegion_ = false;
    QRegion dirtyRegion_; // with dirtyAsRegion_
    void touch(const QRect& rect);
    void touchLine(QPoint a, QPoint b);
};

// Saves the pen's colour, style and mode and restores them when it goes out of scope.
class SavedPen {
public:
    explicit SavedPen(Canvas& canvas)
        : canvas_(canvas), color_(canvas.penColor()), style_(canvas.penStyle()),
          mode_(canvas.penMode()) {}
    ~SavedPen() {
        canvas_.setPenStyle(style_);
        canvas_.setPenColor(color_);
        canvas_.setPenMode(mode_);
    }
    SavedPen(const SavedPen&) = delete;
    SavedPen& operator=(const SavedPen&) = delete;

private:
    Canvas& canvas_;
    QColor color_;
    Qt::PenStyle style_;
    PenMode mode_;
};

} // namespace tav::gui::widgets
