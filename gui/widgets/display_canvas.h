#pragma once

// The display: a widget that keeps its picture in three layers of its own size and composes
// them: the background (the frame and the axes, opaque, white where nothing is drawn), the traces
// over it (transparent where nothing is drawn) and the overlay on top (lines drawn in XOR on black,
// each of its pixels XORed onto the picture below, as a line drawn in XOR on the picture itself
// would be). Each layer is drawn on and cleared alone: erasing the traces leaves the background
// as it is. The layers are composed when the picture is painted on the screen (or asked for), and
// only where they were drawn on or cleared since.
// The layers are lost (and a repaint requested) only where the picture would be: when the widget
// is first shown or resized. They are kept at the screen's device pixel ratio, so lines stay
// sharp on a high-resolution screen while all drawing uses the widget's own coordinates.
// The display takes focus from the keyboard (Tab) and then shows a focus frame, drawn over the
// copy on the screen only; the keys go to its owner's key handler.

#include "canvas.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QKeyEvent;

namespace tav::gui::widgets {

class DisplayCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DisplayCanvas(QWidget* parent = nullptr);

    // The canvases drawing into the layers; valid until the next resize.
    Canvas& background();
    Canvas& traces();
    Canvas& overlay();
    // A layer back to nothing drawn: the background white, the traces and the overlay empty.
    void clearBackground();
    void clearTraces();
    void clearOverlay();
    // The composed picture, with everything drawn so far.
    [[nodiscard]] const QImage& image() const;
    // Asks for what was drawn since the last call to be painted on the screen.
    void flush();
    // Counts the times the layers were made anew (blank): at each resize or change of pixel ratio.
    [[nodiscard]] uint64_t generation() const { return generation_; }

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
    // One layer: its image, the canvas drawing into it, and the part drawn since it was cleared.
    struct Layer {
        QImage image;
        std::unique_ptr<Canvas> canvas;
        QRegion used;               // in the widget's coordinates
        uint32_t empty = 0;         // the pixel of nothing drawn
        bool dirtyAsRegion = false; // see Canvas::setDirtyAsRegion

        Canvas& draw();
        // The part drawn since the last call, added to `used`.
        QRegion takeDrawn();
    };

    void makeImage();
    void clear(Layer& layer);
    // What the layers' canvases drew since the last call, to be composed and shown.
    void collectDrawn();
    // Composes every part of the picture drawn or cleared since the last call.
    void compose();
    // The picture's pixels within `rect` (the widget's coordinates) composed from the layers.
    void composeRect(const QRect& rect);

    Layer background_;
    // A layer erased by swapping it for its empty twin: the layer shown, and the one erased last,
    // whose pixels are cleared at the next compose.
    struct Twins {
        std::array<Layer, 2> twins;
        int index = 0;              // of the layer shown
        bool erasedPending = false; // the other holds what was erased, not yet cleared
        Layer& shown() { return twins[static_cast<size_t>(index)]; }
        Layer& erased() { return twins[static_cast<size_t>(1 - index)]; }
    };
    void erase(Twins& twins);

    Twins traces_;
    Twins overlay_;
    QImage image_;    // the composed picture
    QRegion stale_;   // drawn or cleared since the last compose, in the widget's coordinates
    QRegion unshown_; // drawn or cleared, and no repaint asked for it yet
    uint64_t generation_ = 0;
    bool shown_ = false;
    bool framed_ = false; // focus came from the keyboard: the focus frame is shown
};

} // namespace tav::gui::widgets
