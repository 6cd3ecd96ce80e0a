#include "display_canvas.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace tav::gui::widgets {

DisplayCanvas::DisplayCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAccessibleName("Display");
    setFocusPolicy(Qt::StrongFocus); // a click gives the arrow keys to the display
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(Qt::white);
}

void DisplayCanvas::paintEvent(QPaintEvent* event) {
    if (image_.devicePixelRatio() != devicePixelRatioF()) {
        // Moved to a screen of another pixel ratio: the picture is drawn again at the new one.
        makeImage();
        QMetaObject::invokeMethod(this, &DisplayCanvas::repaintRequested, Qt::QueuedConnection);
    }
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
    canvas_.reset();
    const qreal ratio = devicePixelRatioF();
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    image_ = QImage(size * ratio, QImage::Format_RGB32);
    image_.setDevicePixelRatio(ratio);
    image_.fill(Qt::white);
}

Canvas& DisplayCanvas::canvas() {
    if (!canvas_) {
        canvas_ = std::make_unique<Canvas>(&image_);
        canvas_->setSquareWideLines(true);
    }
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
