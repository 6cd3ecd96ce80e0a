/*
 * Keeps a widget-sized image that all drawing targets, through a Canvas made on first use by
 * canvas(). flush() turns the canvas's dirty rectangle into an update, and paintEvent copies only
 * that region of the image to the screen. A resize replaces the image and drops the canvas, so a
 * Canvas& must be fetched again afterwards. repaintRequested asks the owner to draw the picture
 * again once the widget has been shown.
 */
#include "display_canvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace tav {

DisplayCanvas::DisplayCanvas(QWidget* parent) : QWidget(parent) {
    // paintEvent fills its whole rectangle from the image, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAccessibleName("Display");
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(Qt::white);
}

void DisplayCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
}

Canvas& DisplayCanvas::canvas() {
    if (!canvas_)
        canvas_ = std::make_unique<Canvas>(&image_);
    return *canvas_;
}

void DisplayCanvas::flush() {
    if (!canvas_)
        return;
    const QRect dirty = canvas_->takeDirty();
    if (!dirty.isEmpty())
        update(dirty);
}

void DisplayCanvas::resizeEvent(QResizeEvent*) {
    // The canvas holds a pointer to the old image_, so it goes before the image is replaced.
    canvas_.reset();
    // A zero-sized widget still gets a 1×1 image.
    image_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    image_.fill(Qt::white);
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
    emit mousePressed();
}

void DisplayCanvas::mouseReleaseEvent(QMouseEvent*) {
    emit mouseReleased();
}

void DisplayCanvas::mouseDoubleClickEvent(QMouseEvent*) {
    emit doubleClicked();
}

} // namespace tav
