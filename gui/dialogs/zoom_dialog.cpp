#include "zoom_dialog.h"

#include "display/display_math.h"
#include "display_paint.h"
#include "text/text_numbers.h"
#include "widgets/display_canvas.h"
#include "widgets/screen_centre.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

namespace tav::gui::dialogs {

using widgets::Canvas;
using widgets::CentreOnScreen;
using widgets::DisplayCanvas;
using widgets::PenMode;
using widgets::SavedPen;

namespace {

QString MsText(long double ms) {
    return QString::fromStdString(FormatText("%5.4g ms", {ms}));
}

QString MVText(long double mV) {
    return QString::fromStdString(FormatText("%.0f mV", {mV}));
}

constexpr int VoltageRoom = 48; // pixels left of the picture for its voltage labels

Qt::CursorShape PointerOf(DragMode mode) {
    switch (mode) {
    case DragMode::TopLeft:
    case DragMode::BottomRight:
        return Qt::SizeFDiagCursor;
    case DragMode::TopRight:
    case DragMode::BottomLeft:
        return Qt::SizeBDiagCursor;
    case DragMode::LeftEdge:
    case DragMode::RightEdge:
        return Qt::SizeHorCursor;
    case DragMode::TopEdge:
    case DragMode::BottomEdge:
        return Qt::SizeVerCursor;
    case DragMode::MoveAll:
        return Qt::SizeAllCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace

ZoomDialog::ZoomDialog(Experiment& experiment, ChannelStrips& strips, QWidget* parent)
    : QDialog(parent), experiment_(experiment), strips_(strips) {
    setWindowTitle("Display Magnification");
    setFixedSize(296 + VoltageRoom, 233);
    QFont bold = font();
    bold.setPointSize(8);
    bold.setBold(true);
    setFont(bold);

    display = new DisplayCanvas(this);
    display->setGeometry(8 + VoltageRoom, 8, 281, 169);
    display->setCursor(Qt::ArrowCursor);
    display->setAccessibleName("Whole record and selection");

    QFont labelFont("Arial");
    labelFont.setPointSize(8);
    labelFont.setBold(true);
    lbTMin = new QLabel(MsText(0), this);
    lbTMax = new QLabel(MsText(0), this);
    lbVMin = new QLabel(MVText(0), this);
    lbVMax = new QLabel(MVText(0), this);
    lbTMin->setAccessibleName("Record start");
    lbTMax->setAccessibleName("Record end");
    lbVMin->setAccessibleName("Lowest voltage");
    lbVMax->setAccessibleName("Highest voltage");
    for (QLabel* label : {lbTMin, lbTMax, lbVMin, lbVMax}) {
        label->setFont(labelFont);
        label->adjustSize();
    }

    bOK = new QPushButton("OK", this);
    bOK->setGeometry(64 + VoltageRoom, 200, 75, 25);
    bOK->setDefault(true);
    bCancel = new QPushButton("Cancel", this);
    bCancel->setGeometry(156 + VoltageRoom, 200, 75, 25);

    display->keyHandler = [this](const QKeyEvent& key) { return keyPressed(key); };
    connect(display, &DisplayCanvas::repaintRequested, this, &ZoomDialog::drawPicture);
    connect(display, &DisplayCanvas::mouseMoved, this, &ZoomDialog::mouseMoved);
    connect(display, &DisplayCanvas::mousePressed, this, &ZoomDialog::mousePressed);
    connect(display, &DisplayCanvas::mouseReleased, this, &ZoomDialog::mouseReleased);
    connect(bOK, &QPushButton::clicked, this, [this] {
        bOKClick();
        accept();
    });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ZoomDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CentreOnScreen(*this); // on the screen, not over the main window
    takeFrame();
    display->setFocus(Qt::OtherFocusReason);
}

void ZoomDialog::takeFrame() {
    Frame = ZoomFrame(strips_[ChannelShown], display->width(), display->height(),
                      experiment_.SamplesPerChannel());
    drawPicture();
    ButtonDown = false;
}

void ZoomDialog::drawPicture() {
    display->clearTraces();
    display->clearOverlay();
    Canvas& canvas = display->traces();
    SetFrameScales(Frame);
    Selection = SelectionOfWindow(Frame, strips_[ChannelShown]);

    const DisplayPaint paint =
        PaintOf(experiment_, strips_, {}, display->size(), display->devicePixelRatioF());
    lbTMin->setText(MsText(0));
    lbTMax->setText(MsText(static_cast<long double>(paint.numSamples) * paint.msPerSample));
    lbTMin->adjustSize();
    lbTMax->adjustSize();
    const QRect box = display->geometry();
    lbTMin->move(box.left(), box.bottom() + 2);
    lbTMax->move(box.right() + 1 - lbTMax->width(), box.bottom() + 2);
    const auto mV = [&](double count) {
        return static_cast<long double>(count - paint.zeroLevels[ChannelShown]) *
               paint.unitsPerCount[ChannelShown];
    };
    lbVMax->setText(MVText(mV(Frame.yMax)));
    lbVMin->setText(MVText(mV(Frame.yMin)));
    for (QLabel* label : {lbVMin, lbVMax})
        label->adjustSize();
    lbVMax->move(box.left() - 2 - lbVMax->width(), box.top() + Frame.Top);
    lbVMin->move(box.left() - 2 - lbVMin->width(), box.top() + Frame.Bottom - lbVMin->height());

    const PlotMapping m = MappingOf(Frame);
    {
        SavedPen saved(canvas);
        canvas.setPenMode(PenMode::Copy);
        canvas.setPenStyle(Qt::SolidLine);
        canvas.setPenColor(QColor(0, 0, 255));
        const auto& samples = experiment_.SampleBuffer();
        const size_t step = static_cast<size_t>(experiment_.NumChannels());
        for (int32_t i = 0; i < paint.numSamples; ++i) {
            const size_t index = static_cast<size_t>(i) * step + ChannelShown;
            if (index >= samples.size())
                break;
            const int32_t x = CursorColumn(m, i);
            const int32_t y = ZeroLevelRow(m, samples[index]);
            if (i == 0)
                canvas.moveTo(x, y);
            else
                canvas.lineTo(x, y);
        }
        const int32_t zero = ZeroLevelRow(m, 0);
        canvas.setPenStyle(Qt::DotLine);
        canvas.polyline(QPoint(Frame.Left, zero), QPoint(Frame.Right, zero));
    }
    DrawSelection();
    ButtonDown = false;
    display->flush();
}

void ZoomDialog::DrawSelection() {
    const SelectionRect& r = Selection;
    display->overlay().focusRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)));
}

void ZoomDialog::mousePressed() {
    ButtonDown = true;
}

void ZoomDialog::mouseReleased() {
    ButtonDown = false;
}

void ZoomDialog::mouseMoved(int x, int y) {
    if (!ButtonDown) {
        if (const std::optional<DragMode> zone = HoverZone(Selection, x, y)) {
            MoveMode = *zone;
            if (MoveMode == DragMode::MoveAll)
                Anchor = {x, y};
            display->setCursor(PointerOf(MoveMode));
        } else {
            display->setCursor(Qt::ArrowCursor);
        }
        return;
    }
    DrawSelection();
    Selection = DragSelection(Selection, MoveMode, x, y, Anchor, Frame);
    DrawSelection();
    display->flush();
}

bool ZoomDialog::keyPressed(const QKeyEvent& key) {
    int32_t dx = 0;
    int32_t dy = 0;
    switch (key.key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        return false;
    }
    const bool farEdge = key.modifiers().testFlag(Qt::ShiftModifier);
    DrawSelection();
    Selection = NudgeSelection(Selection, dx, dy, farEdge, Frame);
    DrawSelection();
    display->flush();
    return true;
}

void ZoomDialog::bOKClick() {
    ApplySelection(Selection, Frame, strips_, experiment_.NumChannels());
}

} // namespace tav::gui::dialogs
