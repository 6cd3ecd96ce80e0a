/*
 * Each Keep function attaches a RoomKeeper, a child of the widget that runs a sizing lambda at
 * once. It runs the lambda again on every font, style or polish event, so the size follows the
 * font in force. The lambdas hold the widget by reference. The keeper is the widget's child and is
 * deleted with it, so it never outlives that reference.
 */
#include "text_room.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tav::gui {

namespace {

// Calls `fit` now and whenever the watched widget's font or style changes.
class RoomKeeper : public QObject {
public:
    RoomKeeper(QWidget& watched, std::function<void()> fit)
        : QObject(&watched), fit_(std::move(fit)) {
        watched.installEventFilter(this);
        fit_();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Polish is included so that sizing also catches a style applied just before the widget is
        // first shown.
        if (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::Polish)
            fit_();
        // The event is always passed on and never consumed.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> fit_;
};

// The width is the largest horizontal advance among the lines, and 0 for an empty list.
int WidestLine(const QFontMetrics& metrics, const QStringList& lines) {
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

void KeepRoomFor(QLineEdit& box, const QString& widest, Room room) {
    new RoomKeeper(box, [&box, widest, room] {
        // The box's own size hint is seventeen x wide; the rest of it is frame and margins.
        const QFontMetrics metrics(box.font());
        // For example, a hint of 150 with an x 7 pixels wide gives a chrome of 31. A widest text
        // of 80 then makes the box 80 + 31 + 2 = 113 wide.
        const int chrome =
            box.sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
        const int width = metrics.horizontalAdvance(widest) + std::max(chrome, 0) + 2;
        if (room == Room::Exactly)
            box.setFixedWidth(width);
        else
            box.setMinimumWidth(width);
    });
}

void KeepRoomFor(QPlainTextEdit& memo, const QStringList& lines) {
    new RoomKeeper(memo, [&memo, lines] {
        const QFontMetrics metrics(memo.font());
        // The frame and the rounded-up document margin are counted twice, once for each side.
        const int margins = 2 * (memo.frameWidth() +
                                 static_cast<int>(std::ceil(memo.document()->documentMargin())));
        const auto count = static_cast<int>(lines.size());
        // For example, 3 lines at a spacing of 15 with margins of 12 give a height of 45 + 12 + 2
        // = 59.
        memo.setFixedSize(WidestLine(metrics, lines) + margins + memo.cursorWidth() + 2,
                          count * metrics.lineSpacing() + margins + 2);
    });
}

void KeepLinesFor(QPlainTextEdit& memo, int lines, Room room) {
    new RoomKeeper(memo, [&memo, lines, room] {
        const int margins = 2 * (memo.frameWidth() +
                                 static_cast<int>(std::ceil(memo.document()->documentMargin())));
        const int height = lines * QFontMetrics(memo.font()).lineSpacing() + margins + 2;
        if (room == Room::Exactly)
            memo.setFixedHeight(height);
        else
            memo.setMinimumHeight(height);
    });
}

void KeepTitleOnFrame(QGroupBox& group) {
    new RoomKeeper(group, [&group] {
        // The frame's top line runs through the middle of the title; the controls start a little
        // below the title's foot.
        const int half = QFontMetrics(group.font()).height() / 2;
        const QString sheet =
            QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 3px; "
                           "margin-top: %1px; padding-top: %2px; } "
                           "QGroupBox::title { subcontrol-origin: margin; left: 6px; "
                           "padding: 0px 1px; }")
                .arg(half)
                .arg(half + 3);
        // Setting a sheet raises a style change that runs this lambda again. The comparison ends
        // that second pass without setting the sheet once more.
        if (group.styleSheet() != sheet)
            group.setStyleSheet(sheet);
    });
}

} // namespace tav::gui
