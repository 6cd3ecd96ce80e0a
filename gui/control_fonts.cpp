#include "control_fonts.h"

#include <QFont>
#include <QVariant>
#include <QWidget>

#include <cmath>
#include <vector>

namespace tav::gui {

namespace {

const char* const UsualFontKey = "tavUsualFont";

// The widget's font before any scaling, remembered at its first scaling.
QFont UsualFont(QWidget& widget) {
    const QVariant kept = widget.property(UsualFontKey);
    if (kept.isValid())
        return kept.value<QFont>();
    widget.setProperty(UsualFontKey, widget.font());
    return widget.font();
}

QFont Scaled(QFont font, const DisplayLook& look) {
    if (font.pixelSize() > 0)
        font.setPixelSize(look.textSize(font.pixelSize()));
    else if (look.large)
        font.setPointSizeF(std::round(font.pointSizeF() * 3.0) / 2.0);
    return font;
}

} // namespace

void ScaleControlFonts(QWidget& root, const DisplayLook& look) {
    // Every control gets a font of its own: a font inherited from a group would not reach
    // controls that a style sheet has polished. The usual fonts are all read before any changes.
    QList<QWidget*> widgets{&root};
    for (QWidget* widget : root.findChildren<QWidget*>())
        if (widget->window() == root.window()) // each dialog is scaled on its own
            widgets << widget;
    std::vector<QFont> usual;
    for (QWidget* widget : widgets)
        usual.push_back(UsualFont(*widget));
    for (qsizetype i = 0; i < widgets.size(); ++i)
        widgets[i]->setFont(Scaled(usual[static_cast<size_t>(i)], look));
}

} // namespace tav::gui
