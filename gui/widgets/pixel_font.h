#pragma once

// A font of a given height in pixels, as the window's fixed layout is measured.

#include <QFont>
#include <QString>

namespace tav::gui::widgets {

inline QFont PixelFont(const QString& family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace tav::gui::widgets
