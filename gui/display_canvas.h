#pragma once

// The display: a widget that owns a persistent canvas image of its own size. All drawing goes to
// the image; Qt's paint event only copies the touched part of it to the screen. The image is
// lost (and a repaint requested) only where the picture would be: when the widget is first
// shown or resized.

#include "canvas.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace tav {

class DisplayCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DisplayCanvas(QWidget* parent = nullptr);

    // The canvas drawing into the image; valid until the next resize.
    Canvas& canvas();
    [[nodiscard]] const QImage& image() const { return image_; }
    // Copies what was drawn since the last call to the screen.
    void flush();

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

private:
    QImage image_;
    std::unique_ptr<Canvas> canvas_;
    bool shown_ = false;
};

} // namespace tav
