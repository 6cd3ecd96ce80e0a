#pragma once

// Finds a control as a person or a screen reader does: by its accessible name, or a button by the
// text it shows (without its access-key mark and surrounding blanks). Only the controls of the
// window that holds `root` are searched, so the main window's controls and those of a dialog
// opened from it never stand for each other. No such control, or more than one, fails the test.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tav::testing {

namespace detail {

inline bool NamedAs(QWidget& widget, const QString& name) {
    if (widget.accessibleName() == name)
        return true;
    const auto* button = qobject_cast<const QAbstractButton*>(&widget);
    return button != nullptr && QString(button->text()).remove('&').trimmed() == name;
}

} // namespace detail

template <class W = QWidget> W& FindControl(const QWidget& root, const QString& name) {
    W* found = nullptr;
    int count = 0;
    QList<W*> candidates = root.findChildren<W*>();
    if (auto* self = dynamic_cast<W*>(const_cast<QWidget*>(&root)))
        candidates.prepend(self);
    for (W* widget : candidates) {
        if (widget->window() != root.window() || !detail::NamedAs(*widget, name))
            continue;
        found = widget;
        ++count;
    }
    const std::string what = "control named \"" + name.toStdString() + "\" in " +
                             root.window()->metaObject()->className();
    if (count == 1)
        return *found;
    const std::string problem = (count == 0 ? "no " : "more than one ") + what;
    ADD_FAILURE() << problem;
    throw std::runtime_error(problem);
}

} // namespace tav::testing
