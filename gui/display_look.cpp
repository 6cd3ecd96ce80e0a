#include "display_look.h"

#include "files/data_file.h"

#include <QSettings>

namespace tav::gui {

namespace {

const char* const LargeKey = "display/large";
const char* const ColourBlindSafeKey = "display/colourBlindSafe";

// Far apart in lightness, and told apart without red-green or blue-yellow hue.
const QColor DarkTrace(0, 0, 80);
const QColor LightGreyOverlay(190, 190, 190);

} // namespace

QColor DisplayLook::traceColor(uint32_t stored) const {
    if (!colourBlindSafe)
        return QColor::fromRgb(stored);
    return stored == ColorAqua ? LightGreyOverlay : DarkTrace;
}

DisplayLook DisplayLook::Remembered() {
    const QSettings settings;
    DisplayLook look;
    look.large = settings.value(LargeKey, false).toBool();
    look.colourBlindSafe = settings.value(ColourBlindSafeKey, false).toBool();
    return look;
}

void DisplayLook::remember() const {
    QSettings settings;
    settings.setValue(LargeKey, large);
    settings.setValue(ColourBlindSafeKey, colourBlindSafe);
}

} // namespace tav::gui
