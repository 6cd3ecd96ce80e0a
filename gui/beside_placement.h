#pragma once

// Where a second window (the analysis window) opens: beside the main window where the screen has
// room for it at its minimum width, else over the main window.

#include <QRect>
#include <QSize>

class QWidget;

namespace tav::gui {

// The frame of the second window: `wanted` (held to the screen), beside `main` (a frame, on the
// side with more room, top edges level) when `screen` (its available area) leaves at least
// `minimumWidth` there, else over `main` (centred on it, within the screen).
[[nodiscard]] QRect PlaceBeside(const QRect& main, const QRect& screen, QSize wanted,
                                int minimumWidth);

// Moves and sizes `second` to PlaceBeside of `main`'s frame on `main`'s screen.
void PlaceBesideWindow(QWidget& second, const QWidget& main);

} // namespace tav::gui
