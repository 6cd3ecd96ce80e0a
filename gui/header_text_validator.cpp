/*
 * Keeps only Latin-1 printable characters in an edit box. validate drops every other character,
 * moves the cursor back by the number dropped before it, calls onRefused_, and always returns
 * Acceptable.
 */
#include "header_text_validator.h"

namespace tav::gui {

HeaderTextValidator::HeaderTextValidator(std::function<void()> onRefused, QObject* parent)
    : QValidator(parent), onRefused_(std::move(onRefused)) {}

bool HeaderTextValidator::Storable(QChar c) {
    const char16_t u = c.unicode();
    // Printable ASCII 0x20–0x7E and Latin-1 0xA0–0xFF; control characters, DEL and 0x80–0x9F are
    // refused.
    return (u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xFF);
}

QValidator::State HeaderTextValidator::validate(QString& input, int& pos) const {
    QString kept;
    kept.reserve(input.size());
    int keptBeforeCursor = 0;
    for (int i = 0; i < input.size(); ++i) {
        if (!Storable(input[i]))
            continue;
        kept += input[i];
        if (i < pos)
            ++keptBeforeCursor;
    }
    if (kept.size() != input.size()) {
        input = kept;
        // For example, "a", TAB, "b" with pos 3 becomes "ab" with pos 2.
        pos = keptBeforeCursor;
        if (onRefused_)
            onRefused_();
    }
    return Acceptable;
}

} // namespace tav::gui
