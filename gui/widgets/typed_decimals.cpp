/*
 * Converts commas only when the user's locale uses a comma for decimals; otherwise the typed text
 * is returned unchanged.
 */
#include "typed_decimals.h"

#include "text/text_numbers.h"

#include <QLocale>

namespace tav::gui::widgets {

QString WithPointDecimals(const QString& typed) {
    if (QLocale().decimalPoint() != QStringLiteral(","))
        return typed;
    return QString::fromStdString(DecimalCommasAsPoints(typed.toStdString()));
}

} // namespace tav::gui::widgets
