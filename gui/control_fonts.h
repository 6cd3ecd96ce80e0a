#pragma once

// Every control's text follows the display's look: with Large Display the panels, memos, boxes
// and labels show their text half as large again, as the display's own text does, and so do the
// dialogs and windows opened from the main window. A control's
// usual font is kept the first time it is scaled, so choosing the look again and again never
// compounds.

#include "display_look.h"

class QWidget;

namespace tav::gui {

// Sets the text size of `root` and of every widget under it in the same window to `look`'s size
// for that widget's usual font.
void ScaleControlFonts(QWidget& root, const DisplayLook& look);

} // namespace tav::gui
