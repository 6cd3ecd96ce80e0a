/*
 * Works out where a second window's frame goes next to the main window and applies it to a widget.
 * PlaceBeside works on plain rectangles: it picks the side with more room, or centres over the
 * main window when neither side fits the minimum width. HeldOnScreen then pulls the result back
 * inside the screen. PlaceBesideWindow converts between client and frame sizes around that
 * calculation.
 */
#include "beside_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tav::gui {

namespace {

// `frame` moved as little as needed to lie within `screen` (its top-left corner kept visible).
QRect HeldOnScreen(QRect frame, const QRect& screen) {
    // This is the farthest top-left that still fits. When the frame is wider than the screen it
    // lies left of screen.left(), and the outer max below then keeps the left edge visible.
    const QPoint farthest(screen.x() + screen.width() - frame.width(),
                          screen.y() + screen.height() - frame.height());
    frame.moveLeft(std::max(screen.left(), std::min(frame.left(), farthest.x())));
    frame.moveTop(std::max(screen.top(), std::min(frame.top(), farthest.y())));
    return frame;
}

} // namespace

QRect PlaceBeside(const QRect& main, const QRect& screen, QSize wanted, int minimumWidth) {
    // The size is capped to the screen first, so the centred fallback never exceeds it.
    const QSize size = wanted.boundedTo(screen.size());
    const int roomRight = screen.x() + screen.width() - (main.x() + main.width());
    const int roomLeft = main.left() - screen.left();
    const int room = std::max(roomRight, roomLeft);
    if (room >= minimumWidth) {
        // The clamp is well defined because room >= minimumWidth here. For example, a wanted width
        // of 500 with minimum 300 gives 400 in a room of 400, or 500 in a room of 600.
        const int width = std::clamp(size.width(), minimumWidth, room);
        // right() is left+width-1, so +1 starts the new frame just past the main frame's right
        // edge.
        const int left = roomRight >= roomLeft ? main.right() + 1 : main.left() - width;
        return HeldOnScreen(QRect(left, main.top(), width, size.height()), screen);
    }
    QRect over(QPoint(), size);
    over.moveCenter(main.center());
    return HeldOnScreen(over, screen);
}

void PlaceBesideWindow(QWidget& second, const QWidget& main) {
    const QScreen* screen =
        main.screen() != nullptr ? main.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // The second window's frame is taken to be as thick as the main window's.
    const QRect mainFrame = main.frameGeometry();
    // This is the title bar and borders that frameGeometry adds to geometry.
    const QSize frameExtra = mainFrame.size() - main.geometry().size();
    const QRect frame =
        PlaceBeside(mainFrame, screen->availableGeometry(), second.size() + frameExtra,
                    second.minimumWidth() + frameExtra.width());
    second.move(frame.topLeft());
    // move takes a frame position but resize takes a client size, hence the subtraction.
    second.resize(frame.size() - frameExtra);
}

} // namespace tav::gui
