/*
 * Converts the text to UTF-8 for the text library's escaping and back; SetPlainText sets the
 * label's format before its text.
 */
#include "shown_text.h"

#include "text/unsafe_characters.h"

#include <QLabel>

namespace tav::gui::widgets {

QString ShownText(const QString& text) {
    return QString::fromStdString(text::EscapeUnsafeCharactersInLines(text.toStdString()));
}

void SetPlainText(QLabel& label, const QString& text) {
    label.setTextFormat(Qt::PlainText);
    label.setText(ShownText(text));
}

} // namespace tav::gui::widgets
