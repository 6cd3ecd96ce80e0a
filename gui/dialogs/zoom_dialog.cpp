#include "zoom_dialog.h"

#include "display_canvas.h"
#include "display_math.h"
#include "screen_centre.h"
#include "text_numbers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

namespace tav::gui::dialogs {

namespace {

QString MsText(long double ms) {
    return QString::fromStdString(FormatText("%5.4g ms", {ms}));
}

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

ZoomDialog::ZoomDialog(Experiment& experiment, QWidget* parent)
    : QDialog(parent), experiment_(experiment) {
    setWindowTitle("Display Magnification");
    setFixedSize(296, 233);
    QFont bold = font();
    bold.setPointSize(8);
    bold.setBold(true);
    setFont(bold);

    pbDisplay = new DisplayCanvas(this);
    pbDisplay->setGeometry(8, 8, 281, 169);
    pbDisplay->setCursor(Qt::ArrowCursor);
    pbDisplay->setAccessibleName("Whole record and selection");

    QFont labelFont("Arial");
    labelFont.setPointSize(8);
    labelFont.setBold(true);
    lbTMin = new QLabel(MsText(0), this);
    lbTMax = new QLabel(MsText(0), this);
    for (QLabel* label : {lbTMin, lbTMax}) {
        label->setFont(labelFont);
        label->adjustSize();
    }

    bOK = new QPushButton("OK", this);
    bOK->setGeometry(64, 200, 75, 25);
    bOK->setDefault(true);
    bCancel = new QPushButton("Cancel", this);
    bCancel->setGeometry(156, 200, 75, 25);

    pbDisplay->keyHandler = [this](const QKeyEvent& key) { return pbDisplayKeyDown(key); };
    connect(pbDisplay, &DisplayCanvas::repaintRequested, this, &ZoomDialog::FormPaint);
    connect(pbDisplay, &DisplayCanvas::mouseMoved, this, &ZoomDialog::pbDisplayMouseMove);
    connect(pbDisplay, &DisplayCanvas::mousePressed, this, &ZoomDialog::pbDisplayMouseDown);
    connect(pbDisplay, &DisplayCanvas::mouseReleased, this, &ZoomDialog::pbDisplayMouseUp);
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
    FormActivate();
    pbDisplay->setFocus(Qt::OtherFocusReason);
}

void ZoomDialog::FormActivate() {
    Frame = ZoomFrame(experiment_.Channels()[ChannelShown], pbDisplay->width(), pbDisplay->height(),
                      experiment_.WorkHeader().NumSamples);
    FormPaint();
    ButtonDown = false;
}

void ZoomDialog::FormPaint() {
    Canvas& canvas = pbDisplay->canvas();
    canvas.fillRect(QRect(0, 0, pbDisplay->width(), pbDisplay->height()), Qt::white);
    SetFrameScales(Frame);
    Selection = SelectionOfWindow(Frame, experiment_.Channels()[ChannelShown]);

    const TFileHeader& header = experiment_.WorkHeader();
    lbTMin->setText(MsText(0));
    lbTMax->setText(MsText(static_cast<long double>(header.NumSamples) *
                           experiment_.AnalysisBlock().dt * 1000.0L));
    lbTMin->adjustSize();
    lbTMax->adjustSize();
    const QRect box = pbDisplay->geometry();
    lbTMin->move(box.left(), box.bottom() + 2);
    lbTMax->move(box.right() + 1 - lbTMax->width(), box.bottom() + 2);

    const PlotMapping m = MappingOf(Frame);
    {
        SavedPen saved(canvas);
        canvas.setPenMode(PenMode::Copy);
        canvas.setPenStyle(Qt::SolidLine);
        canvas.setPenColor(QColor::fromRgb(Frame.Color));
        const auto& samples = experiment_.SampleBuffer();
        const size_t step = static_cast<size_t>(std::max(header.NumChannels, 1));
        for (int32_t i = 0; i < header.NumSamples; ++i) {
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
    pbDisplay->flush();
}

void ZoomDialog::DrawSelection() {
    const SelectionRect& r = Selection;
    pbDisplay->canvas().focusRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)));
}

void ZoomDialog::pbDisplayMouseDown() {
    ButtonDown = true;
}

void ZoomDialog::pbDisplayMouseUp() {
    ButtonDown = false;
}

void ZoomDialog::pbDisplayMouseMove(int x, int y) {
    if (!ButtonDown) {
        if (const std::optional<DragMode> zone = HoverZone(Selection, x, y)) {
            MoveMode = *zone;
            if (MoveMode == DragMode::MoveAll)
                Anchor = {x, y};
            pbDisplay->setCursor(PointerOf(MoveMode));
        } else {
            pbDisplay->setCursor(Qt::ArrowCursor);
        }
        return;
    }
    DrawSelection();
    Selection = DragSelection(Selection, MoveMode, x, y, Anchor, Frame);
    DrawSelection();
    pbDisplay->flush();
}

bool ZoomDialog::pbDisplayKeyDown(const QKeyEvent& key) {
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
    pbDisplay->flush();
    return true;
}

void ZoomDialog::bOKClick() {
    ApplySelection(Selection, Frame, experiment_.Channels(), experiment_.WorkHeader().NumChannels);
}

} // namespace tav::gui::dialogs
