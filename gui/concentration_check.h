#pragma once

// The window's check of a typed concentration before it is applied: text that cannot be read is
// refused with the reason, and a concentration no real bath holds is applied only when the
// student confirms it.

#include "text/concentration_text.h"

#include <QString>

#include <string>

namespace tav::gui {

class ModalRunner;

// Whether `typed` (UTF-8, decimals with a point), typed for `what` ("Tubocurarine", "External
// Ca"), may be applied. A blank text may: it changes nothing.
[[nodiscard]] bool ConcentrationAccepted(ModalRunner& modal, const QString& what,
                                         const std::string& typed, ConcentrationOf whose);

} // namespace tav::gui
