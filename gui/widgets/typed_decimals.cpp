#include "typed_decimals.h"

#include <QLocale>

namespace tav::gui::widgets {

QString WithPointDecimals(const QString& typed) {
    if (QLocale().decimalPoint() != QStringLiteral(","))
        return typed;
    QString text = typed;
    return text.replace(QLatin1Char(','), QLatin1Char('.'));
}

} // namespace tav::gui::widgets
