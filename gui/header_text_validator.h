#pragma once

// Keeps out of an edit box the characters a data file's header cannot store: the header holds
// one byte per character (Latin-1) in lines ended by CR LF, so control characters and letters
// beyond Latin-1 are left out as they are typed or pasted, and the box is told so.

#include <QValidator>

#include <functional>

namespace tav::gui {

class HeaderTextValidator : public QValidator {
public:
    // `onRefused` runs each time characters were left out.
    HeaderTextValidator(std::function<void()> onRefused, QObject* parent);

    State validate(QString& input, int& pos) const override;

    [[nodiscard]] static bool Storable(QChar c);

private:
    std::function<void()> onRefused_;
};

} // namespace tav::gui
