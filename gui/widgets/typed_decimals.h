#pragma once

// Numbers typed in the window's boxes in the user's own way. The core reads a typed number with a
// point for decimals, whatever the locale; a user whose locale writes decimals with a comma types
// "2,5 nA", so the window turns such a box's commas into points before the core reads it.

#include <QString>

namespace tav::gui::widgets {

// `typed` as DecimalCommasAsPoints gives it (its commas made points when it holds no point) when
// the user's locale writes decimals with a comma; otherwise `typed` as it is. A point is a
// decimal mark in every locale.
[[nodiscard]] QString WithPointDecimals(const QString& typed);

} // namespace tav::gui::widgets
