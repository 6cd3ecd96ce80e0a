#include "display_canvas.h"

#include "layer_compose.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace tav::gui::widgets {

namespace {

constexpr uint32_t White = 0xFFFFFFFFu;
constexpr uint32_t Transparent = 0;
constexpr uint32_t Black = 0xFF000000u;

QImage LayerImage(QSize size, qreal ratio, QImage::Format format, uint32_t fill) {
    QImage image(size * ratio, format);
    image.setDevicePixelRatio(ratio);
    image.fill(fill);
    return image;
}

// The image's pixels covering `rect` (the widget's coordinates, at pixel ratio `ratio`), with a
// pixel more around it, within `bounds`.
QRect PixelsOf(const QRect& rect, qreal ratio, const QRect& bounds) {
    return QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1)
        .intersected(bounds);
}

} // namespace

DisplayCanvas::DisplayCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAccessibleName("Display");
    setFocusPolicy(Qt::StrongFocus); // a click gives the arrow keys to the display
    background_.empty = White;
    for (Layer& traces : traces_.twins)
        traces.empty = Transparent;
    for (Layer& overlay : overlay_.twins) {
        overlay.empty = Black;
        overlay.dirtyAsRegion = true; // a few lines across the picture
    }
    makeImage();
}

void DisplayCanvas::paintEvent(QPaintEvent* event) {
    if (image_.devicePixelRatio() != devicePixelRatioF()) {
        // Moved to a screen of another pixel ratio: the picture is drawn again at the new one.
        makeImage();
        QMetaObject::invokeMethod(this, &DisplayCanvas::repaintRequested, Qt::QueuedConnection);
    }
    compose();
    QPainter painter(this);
    const QRect target = event->rect();
    const qreal ratio = image_.devicePixelRatio();
    painter.drawImage(target, image_,
                      QRectF(target.topLeft() * ratio, QSizeF(target.size()) * ratio));
    if (framed_ && hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight), 2, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void DisplayCanvas::makeImage() {
    for (Layer* layer : {&background_, &traces_.twins[0], &traces_.twins[1], &overlay_.twins[0],
                         &overlay_.twins[1]}) {
        layer->canvas.reset();
        layer->used = QRegion();
    }
    ++generation_;
    const qreal ratio = devicePixelRatioF();
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    background_.image = LayerImage(size, ratio, QImage::Format_RGB32, White);
    // The twins set aside are made at the first erasing: a window laid out a few times at start
    // pays for the layers shown only.
    traces_.shown().image =
        LayerImage(size, ratio, QImage::Format_ARGB32_Premultiplied, Transparent);
    overlay_.shown().image = LayerImage(size, ratio, QImage::Format_RGB32, Black);
    for (Twins* twins : {&traces_, &overlay_}) {
        twins->erased().image = QImage();
        twins->erasedPending = false;
    }
    image_ = LayerImage(size, ratio, QImage::Format_RGB32, White);
    stale_ = QRegion();
    unshown_ = QRegion();
}

Canvas& DisplayCanvas::Layer::draw() {
    if (!canvas) {
        canvas = std::make_unique<Canvas>(&image);
        canvas->setSquareWideLines(true);
        canvas->setDirtyAsRegion(dirtyAsRegion);
    }
    return *canvas;
}

QRegion DisplayCanvas::Layer::takeDrawn() {
    if (!canvas)
        return {};
    QRegion drawn = canvas->takeDirtyRegion();
    if (!drawn.isEmpty())
        used += drawn;
    return drawn;
}

Canvas& DisplayCanvas::background() {
    return background_.draw();
}

Canvas& DisplayCanvas::traces() {
    return traces_.shown().draw();
}

Canvas& DisplayCanvas::overlay() {
    return overlay_.shown().draw();
}

void DisplayCanvas::clearBackground() {
    clear(background_);
}

void DisplayCanvas::clearTraces() {
    erase(traces_);
}

void DisplayCanvas::clearOverlay() {
    erase(overlay_);
}

// What was drawn is set aside and the twin, empty, takes its place; the pixels set aside are
// cleared when the picture is next composed, not while a sweep waits.
void DisplayCanvas::erase(Twins& twins) {
    Layer& shown = twins.shown();
    (void)shown.takeDrawn();
    if (shown.used.isEmpty())
        return; // nothing drawn: nothing to erase
    if (twins.erased().image.isNull()) {
        QImage& twin = twins.erased().image;
        twin = QImage(shown.image.size(), shown.image.format());
        twin.setDevicePixelRatio(shown.image.devicePixelRatio());
        twin.fill(shown.empty);
    } else if (twins.erasedPending) {
        clear(twins.erased()); // not composed since the last erasing: cleared now
    }
    (void)shown.takeDrawn();
    stale_ += shown.used;
    unshown_ += shown.used;
    twins.index = 1 - twins.index;
    twins.erasedPending = true;
}

// Only the part drawn since the layer was last cleared is filled again.
void DisplayCanvas::clear(Layer& layer) {
    (void)layer.takeDrawn();
    const qreal ratio = layer.image.devicePixelRatio();
    for (const QRect& rect : layer.used) {
        const QRect pixels = PixelsOf(rect, ratio, layer.image.rect());
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(layer.image.scanLine(y));
            std::fill(row + pixels.left(), row + pixels.right() + 1, layer.empty);
        }
    }
    stale_ += layer.used;
    unshown_ += layer.used;
    layer.used = QRegion();
}

const QImage& DisplayCanvas::image() const {
    // Composing changes nothing the picture shows: it is only brought up to date with the layers.
    const_cast<DisplayCanvas*>(this)->compose();
    return image_;
}

void DisplayCanvas::collectDrawn() {
    for (Layer* layer : {&background_, &traces_.shown(), &overlay_.shown()}) {
        if (const QRegion drawn = layer->takeDrawn(); !drawn.isEmpty()) {
            stale_ += drawn;
            unshown_ += drawn;
        }
    }
}

void DisplayCanvas::compose() {
    collectDrawn();
    for (const QRect& rect : stale_)
        composeRect(rect);
    stale_ = QRegion();
    for (Twins* twins : {&traces_, &overlay_}) {
        if (twins->erasedPending) {
            clear(twins->erased());
            twins->erasedPending = false;
        }
    }
    stale_ = QRegion(); // the erased layers are no part of the picture
}

void DisplayCanvas::composeRect(const QRect& rect) {
    const QRect pixels = PixelsOf(rect, image_.devicePixelRatio(), image_.rect());
    if (pixels.isEmpty())
        return;
    const auto left = static_cast<size_t>(pixels.left());
    const auto count = static_cast<size_t>(pixels.width());
    auto row = [left](const QImage& image, int y) {
        return reinterpret_cast<const uint32_t*>(image.constScanLine(y)) + left;
    };
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        ComposeRow(row(background_.image, y), row(traces_.shown().image, y),
                   row(overlay_.shown().image, y),
                   reinterpret_cast<uint32_t*>(image_.scanLine(y)) + left, count);
}

void DisplayCanvas::flush() {
    collectDrawn();
    if (!unshown_.isEmpty())
        update(unshown_);
    unshown_ = QRegion();
}

void DisplayCanvas::resizeEvent(QResizeEvent*) {
    makeImage();
    if (shown_)
        emit repaintRequested();
}

void DisplayCanvas::showEvent(QShowEvent*) {
    if (!shown_) {
        shown_ = true;
        emit repaintRequested();
    }
}

void DisplayCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit mouseMoved(p.x(), p.y());
}

void DisplayCanvas::mousePressEvent(QMouseEvent*) {
    setFocus(Qt::MouseFocusReason); // the arrow keys then move what the click was about
    emit mousePressed();
}

void DisplayCanvas::mouseReleaseEvent(QMouseEvent*) {
    emit mouseReleased();
}

void DisplayCanvas::mouseDoubleClickEvent(QMouseEvent*) {
    emit doubleClicked();
}

void DisplayCanvas::keyPressEvent(QKeyEvent* event) {
    if (keyHandler && keyHandler(*event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void DisplayCanvas::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    framed_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
              reason == Qt::ShortcutFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void DisplayCanvas::focusOutEvent(QFocusEvent* event) {
    // A dialog over the window takes the focus for a while: the frame returns with it.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        framed_ = false;
    update();
    QWidget::focusOutEvent(event);
}

} // namespace tav::gui::widgets
