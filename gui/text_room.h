#pragma once

// Controls as wide (and memos as tall) as the longest text they are meant to show, in whatever
// font they have now: the room follows every change of font, so a larger look or a font wider
// than the default one never cuts a text.

#include <QString>
#include <QStringList>

#include <cstdint>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

namespace tav::gui {

// `box` is just wide enough for `widest` without scrolling or, growing, at least that wide.
enum class Room : uint8_t { Exactly, AtLeast };
void KeepRoomFor(QLineEdit& box, const QString& widest, Room room = Room::Exactly);

// `memo` is just large enough for `lines` (the widest line, and as many lines) without
// scrolling or wrapping.
void KeepRoomFor(QPlainTextEdit& memo, const QStringList& lines);

// `memo` is `lines` lines of its text high or, growing, at least that high.
void KeepLinesFor(QPlainTextEdit& memo, int lines, Room room = Room::AtLeast);

// `group`'s title sits on the top line of its frame, and its controls below the title, at any
// size of its text.
void KeepTitleOnFrame(QGroupBox& group);

} // namespace tav::gui
