#pragma once

// The display: a widget that owns a persistent canvas image of its own size. All drawing goes to
// the image; Qt's paint event only copies the touched part of it to the screen. The image is
// lost (and a repaint requested) only where the picture would be: when the widget is first
// shown or resized. The image is kept at the screen's device pixel ratio, so lines stay sharp on
// a high-resolution screen while all drawing uses the widget's own coordinates.
// The display takes focus from the keyboard (Tab) and then shows a focus frame, drawn over the
// copy on the screen only; the keys go to its owner's key handler.

#include "canvas.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QKeyEvent;

namespace tav::gui::widgets {

class DisplayCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DisplayCanvas(QWidget* parent = nullptr);

    // The canvas drawing into the image; valid until the next resize.
    Canvas& canvas();
    [[nodiscard]] const QImage& image() const { return image_; }
    // Copies what was drawn since the last call to the screen.
    void flush();

    // Called with each key pressed while the display has focus; returns false for a key it
    // leaves to the window (Return then reaches a dialog's default button).
    std::function<bool(const QKeyEvent&)> keyHandler;

signals:
    void repaintRequested(); // the picture was lost and must be drawn again
    void mouseMoved(int x, int y);
    void mousePressed();
    void mouseReleased();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void makeImage();

    QImage image_;
    std::unique_ptr<Canvas> canvas_;
    bool shown_ = false;
    bool framed_ = false; // focus came from the keyboard: the focus frame is shown
};

} // namespace tav::gui::widgets
