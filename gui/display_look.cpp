/*
 * Picks the trace pen colour from the colour-blind choice and the record's role. Reads and writes
 * the look's three choices in QSettings so that they last between runs. Remembered uses a default
 * for each absent key; remember writes all three.
 */
#include "display_look.h"

#include <QSettings>

namespace tav::gui {

namespace {

// Defaults when a key is absent: large off, colour-blind safe off, axes on.
const char* const LargeKey = "display/large";
const char* const ColourBlindSafeKey = "display/colourBlindSafe";
const char* const AxesKey = "display/axes";

// Far apart in lightness, and told apart without red-green or blue-yellow hue.
const QColor DarkTrace(0, 0, 80);
const QColor Blue(0, 0, 255);
const QColor Aqua(0, 255, 255);
const QColor LightGreyOverlay(190, 190, 190);

} // namespace

QColor DisplayLook::traceColor(RecordRole role) const {
    // Only the Overlay role gets the lighter colour; every other role gets the main trace colour.
    const bool overlay = role == RecordRole::Overlay;
    if (!colourBlindSafe)
        return overlay ? Aqua : Blue;
    return overlay ? LightGreyOverlay : DarkTrace;
}

DisplayLook DisplayLook::Remembered() {
    const QSettings settings;
    DisplayLook look;
    look.large = settings.value(LargeKey, false).toBool();
    look.colourBlindSafe = settings.value(ColourBlindSafeKey, false).toBool();
    look.axes = settings.value(AxesKey, true).toBool();
    return look;
}

void DisplayLook::remember() const {
    QSettings settings;
    settings.setValue(LargeKey, large);
    settings.setValue(ColourBlindSafeKey, colourBlindSafe);
    settings.setValue(AxesKey, axes);
}

} // namespace tav::gui
