#pragma once

// Text from a file, a name or the user, as the window shows it: control characters and those
// that show text in another order as escapes (\u202E), line breaks kept. Whatever shows it does
// so as plain text (Qt::PlainText), so that markup in it ("<h1>BIG.tav") is shown as typed.

#include <QString>

class QLabel;

namespace tav::gui::widgets {

[[nodiscard]] QString ShownText(const QString& text);

// Makes `label` show its text as plain text, and sets `text` so.
void SetPlainText(QLabel& label, const QString& text);

} // namespace tav::gui::widgets
