/*
 * Canvas wraps a QPainter on one device and keeps a pen state (colour, style, width and mode).
 * Each setter pushes that state to the painter only when it changes. Line calls first try
 * drawDirectly, which writes pixels straight into an RGB32 or premultiplied ARGB32 image through
 * WriteLines when the pen and the transform allow it; otherwise the painter draws. Every drawing
 * call grows a dirty area, kept as a rectangle or a region, which takeDirty and takeDirtyRegion
 * hand out and clear.
 */
#include "canvas.h"

#include "image_lines.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QTransform>

#include <algorithm>

namespace tav::gui::widgets {

Canvas::Canvas(QPaintDevice* device) : painter_(device), metrics_(painter_.font()) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.setBrush(Qt::NoBrush);
    applyPen();
    // Direct pixel access is set up only for images whose painter actually began.
    if (device->devType() == QInternal::Image && painter_.isActive()) {
        // The painter has made the image's pixels its own: its drawing and ours land there.
        auto* image = static_cast<QImage*>(device);
        const QImage::Format format = image->format();
        if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) {
            // The stride is bytesPerLine divided by 4, because rows are counted in 32-bit pixels,
            // not bytes.
            image_ = {reinterpret_cast<uint32_t*>(image->bits()), image->bytesPerLine() / 4,
                      image->width(), image->height()};
        }
    }
}

bool Canvas::drawDirectly(std::span<const QPoint> points) {
    // Direct writing needs an opaque solid pen in Copy or Xor mode, no clip, full opacity, and
    // square ends on wide lines. Anything else goes through the painter.
    if (image_.pixels == nullptr || style_ != Qt::SolidLine || color_.alpha() != 255 ||
        (mode_ != PenMode::Copy && mode_ != PenMode::Xor) || painter_.hasClipping() ||
        painter_.opacity() != 1.0 || (width_ > 0 && !squareWideLines_))
        return false;
    const QTransform t = painter_.deviceTransform();
    // Only translation and uniform scaling are allowed, with the same factor on both axes.
    if (t.type() > QTransform::TxScale || t.m11() != t.m22())
        return false;
    // Width 0 gives one pixel. Otherwise the width is scaled and rounded, so width 2 at a scale of
    // 1.5 gives 3.
    const int side = width_ > 0 ? std::max(1, qRound(width_ * t.m11())) : 1;
    WriteLines(image_, points, t, side, color_.rgb(),
               mode_ == PenMode::Xor ? PixelChange::Xor : PixelChange::Copy);
    return true;
}

void Canvas::applyPen() {
    QPen pen(color_);
    pen.setStyle(style_);
    pen.setWidth(width_);
    // A width of 0 is a cosmetic pen, one pixel wide whatever the transform.
    pen.setCosmetic(width_ == 0);
    pen.setCapStyle(Qt::FlatCap);
    painter_.setPen(pen);
    switch (mode_) {
    case PenMode::Copy:
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case PenMode::Xor:
        painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case PenMode::Mask:
        painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        break;
    }
}

void Canvas::setPenColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    applyPen();
}

void Canvas::setPenStyle(Qt::PenStyle style) {
    if (style == style_)
        return;
    style_ = style;
    applyPen();
}

void Canvas::setPenMode(PenMode mode) {
    if (mode == mode_)
        return;
    mode_ = mode;
    applyPen();
}

void Canvas::setPenWidth(int width) {
    if (width == width_)
        return;
    width_ = width;
    applyPen();
}

void Canvas::setFont(const QString& family, int points) {
    if (family == fontFamily_ && points == fontPoints_)
        return;
    fontFamily_ = family;
    fontPoints_ = points;
    QFont font(family);
    font.setPointSize(points);
    painter_.setFont(font);
    metrics_ = QFontMetrics(painter_.font());
}

void Canvas::moveTo(int x, int y) {
    position_ = QPoint(x, y);
}

QRect Canvas::takeDirty() {
    return takeDirtyRegion().boundingRect();
}

QRegion Canvas::takeDirtyRegion() {
    // The dirty area is returned and both stores are cleared, so every change is handed out once.
    QRegion dirty = dirtyAsRegion_ ? dirtyRegion_ : QRegion(dirty_);
    dirty_ = QRect();
    dirtyRegion_ = QRegion();
    return dirty;
}

void Canvas::touch(const QRect& rect) {
    if (dirtyAsRegion_)
        dirtyRegion_ += rect;
    else
        dirty_ = dirty_.united(rect);
}

void Canvas::touchLine(QPoint a, QPoint b) {
    // The margin covers the pen's width. Width 2 widens the line's box by 3 on every side.
    const int margin = width_ + 1;
    touch(QRect(a, b).normalized().adjusted(-margin, -margin, margin, margin));
}

void Canvas::lineTo(int x, int y) {
    polyline(position_, QPoint(x, y));
}

void Canvas::polyline(QPoint from, QPoint to) {
    touchLine(from, to);
    const QPoint ends[] = {from, to};
    if (!drawDirectly(ends))
        painter_.drawLine(from, to);
    position_ = to;
}

void Canvas::polyline(std::span<const QPoint> points) {
    if (points.empty())
        return;
    int left = points.front().x(), right = left;
    int top = points.front().y(), bottom = top;
    for (const QPoint& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // One box around all the points marks the whole polyline dirty.
    touchLine(QPoint(left, top), QPoint(right, bottom));
    // A single point is never drawn directly. It falls through and only sets the position.
    if (points.size() > 1 && drawDirectly(points)) {
        position_ = points.back();
        return;
    }
    if (width_ > 0) {
        // Wide lines joined in one call: no notches at the joins, and far faster.
        painter_.drawPolyline(points.data(), static_cast<int>(points.size()));
    } else {
        // One painter call per line: a painter given many lines at once rasterises them as a
        // path, which sets pixels at the joins that lineTo leaves clear.
        for (size_t i = 1; i < points.size(); ++i)
            painter_.drawLine(points[i - 1], points[i]);
    }
    position_ = points.back();
}

void Canvas::fillRect(const QRect& rect, const QColor& color) {
    const auto mode = painter_.compositionMode();
    // Fills always paint over in SourceOver, so an XOR pen mode never shows through. The previous
    // mode is put back afterwards.
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    touch(rect);
    painter_.fillRect(rect, color);
    painter_.setCompositionMode(mode);
}

void Canvas::focusRect(const QRect& rect) {
    SavedPen saved(*this);
    setPenMode(PenMode::Xor);
    setPenColor(Qt::white);
    setPenStyle(Qt::DotLine);
    touch(rect);
    // The rectangle is shrunk by one pixel so that its outline stays inside rect.
    painter_.drawRect(rect.adjusted(0, 0, -1, -1));
}

void Canvas::textOut(int x, int y, const QString& text) {
    touch(QRect(QPoint(x, y), textExtent(text)));
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setPen(fontColor_);
    // The baseline is y plus the ascent, so y is the text's top, which matches the dirty
    // rectangle.
    painter_.drawText(QPoint(x, y + metrics_.ascent()), text);
    painter_.restore();
}

QSize Canvas::textExtent(const QString& text) const {
    return {metrics_.horizontalAdvance(text), metrics_.height()};
}

} // namespace tav::gui::widgets
