/*
 * Runs the Display Magnification dialog: a fixed-size picture of channel 0's whole record with a
 * rectangle that the pointer or the arrow keys move and resize. Each show made by the program
 * takes a fresh frame, and drawPicture redraws the trace, the zero line and the rectangle of
 * channel 0's present window, resetting the selection. The canvas's mouse signals drive
 * pressPointer, movePointer and releasePointer; each change erases the old outline, updates
 * selection_ through the zoom selection functions and draws it again. OK applies the rectangle to
 * a copy of the strips and emits windowsChosen before closing.
 */
#include "zoom_dialog.h"

#include "display/display_math.h"
#include "display_paint.h"
#include "text/text_numbers.h"
#include "widgets/display_canvas.h"
#include "widgets/screen_centre.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

namespace tav::gui::dialogs {

using widgets::Canvas;
using widgets::CentreOnScreen;
using widgets::DisplayCanvas;
using widgets::PenMode;
using widgets::SavedPen;

namespace {

// Four significant digits, at least five characters wide.
QString MsText(long double ms) {
    return QString::fromStdString(FormatText("%5.4g ms", {ms}));
}

QString MVText(long double mV) {
    return QString::fromStdString(FormatText("%.0f mV", {mV}));
}

constexpr int VoltageRoom = 48; // pixels left of the picture for its voltage labels

// Top-left and bottom-right corners get the backslash-shaped diagonal cursor, the other two
// corners the slash-shaped one; any other value falls back to the arrow.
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

ZoomDialog::ZoomDialog(Experiment& experiment, const ChannelStrips& strips, QWidget* parent)
    : QDialog(parent), experiment_(experiment), strips_(strips) {
    setWindowTitle("Display Magnification");
    // The dialog's own controls, the buttons included, use a bold 8-point font.
    QFont bold = font();
    bold.setPointSize(8);
    bold.setBold(true);
    setFont(bold);

    pictureCanvas_ = new DisplayCanvas(this);
    // Fixed size: takeFrame builds the frame from this width and height, and showRange places the
    // voltage labels by it.
    pictureCanvas_->setFixedSize(281, 169);
    pictureCanvas_->setCursor(Qt::ArrowCursor);
    pictureCanvas_->setAccessibleName("Whole record and selection");
    makeLabels();

    // The voltage labels left of the picture, level with the frame's top and bottom; the time
    // labels under its ends; the buttons below.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    // Both voltage labels sit beside the picture, which spans both rows; showRange later sets
    // their margins so the text lines up with the frame's lines.
    grid->addWidget(highestLabel_, 0, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(lowestLabel_, 1, 0, Qt::AlignRight | Qt::AlignBottom);
    grid->addWidget(pictureCanvas_, 0, 1, 2, 1);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(startLabel_);
    timeRow->addStretch();
    timeRow->addWidget(endLabel_);
    grid->addLayout(timeRow, 2, 1);
    // Column 0 plus the 2-pixel spacing gives the VoltageRoom pixels left of the picture.
    grid->setColumnMinimumWidth(0, VoltageRoom - 2);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // as large as its parts, not resizable
    layout->addLayout(grid);
    layout->addLayout(makeButtonRow());

    // The canvas treats an arrow key as handled when this returns true; any other key goes on to
    // the dialog.
    pictureCanvas_->keyHandler = [this](const QKeyEvent& key) { return nudgeSelection(key); };
    connect(pictureCanvas_, &DisplayCanvas::repaintRequested, this, &ZoomDialog::drawPicture);
    connect(pictureCanvas_, &DisplayCanvas::mouseMoved, this, &ZoomDialog::movePointer);
    connect(pictureCanvas_, &DisplayCanvas::mousePressed, this, &ZoomDialog::pressPointer);
    connect(pictureCanvas_, &DisplayCanvas::mouseReleased, this, &ZoomDialog::releasePointer);
}

void ZoomDialog::makeLabels() {
    QFont labelFont("Arial");
    labelFont.setPointSize(8);
    labelFont.setBold(true);
    // Placeholder texts until showRange sets the real ones when the dialog is shown.
    startLabel_ = new QLabel(MsText(0), this);
    endLabel_ = new QLabel(MsText(0), this);
    lowestLabel_ = new QLabel(MVText(0), this);
    highestLabel_ = new QLabel(MVText(0), this);
    startLabel_->setAccessibleName("Record start");
    endLabel_->setAccessibleName("Record end");
    lowestLabel_->setAccessibleName("Lowest voltage");
    highestLabel_->setAccessibleName("Highest voltage");
    for (QLabel* label : {startLabel_, endLabel_, lowestLabel_, highestLabel_})
        label->setFont(labelFont);
}

QLayout* ZoomDialog::makeButtonRow() {
    auto* okButton = new QPushButton("OK", this);
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton("Cancel", this);
    connect(okButton, &QPushButton::clicked, this, [this] {
        // The windows are emitted before accept, so receivers get them while the dialog is still
        // open; Cancel only rejects and emits nothing.
        chooseWindows();
        accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    row->addStretch();
    return row;
}

void ZoomDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as the window system restoring the dialog, keeps the frame and any
    // unconfirmed selection; only a show made by the program starts afresh.
    if (event->spontaneous())
        return;
    takeFrame();
    // The labels' new texts and margins change the dialog's size, so the layout is brought up to
    // date first for centring to use it.
    layout()->activate();  // the size the new labels need, before centring
    CentreOnScreen(*this); // on the screen, not over the main window
    // Focus on the picture lets the arrow keys nudge the rectangle at once.
    pictureCanvas_->setFocus(Qt::OtherFocusReason);
}

void ZoomDialog::takeFrame() {
    frame_ = ZoomFrame(strips_[ChannelShown], pictureCanvas_->width(), pictureCanvas_->height(),
                       experiment_.SamplesPerChannel());
    drawPicture();
    buttonDown_ = false;
}

void ZoomDialog::showRange(const DisplayPaint& paint) {
    startLabel_->setText(MsText(0));
    // The end label is the whole record's duration: samples times milliseconds per sample.
    endLabel_->setText(MsText(static_cast<long double>(paint.numSamples) * paint.msPerSample));
    // Example: a zero level of 2048 counts and 0.05 mV per count turn a frame top of 4096 counts
    // into 102.4, shown as 102 mV.
    const auto mV = [&](double count) {
        return static_cast<long double>(count - paint.zeroLevels[ChannelShown]) *
               paint.unitsPerCount[ChannelShown];
    };
    highestLabel_->setText(MVText(mV(frame_.yMax)));
    lowestLabel_->setText(MVText(mV(frame_.yMin)));
    // Level with the frame's top and bottom lines.
    highestLabel_->setContentsMargins(0, frame_.Top, 0, 0);
    // The bottom margin is the rows below the frame's bottom line, so the label's bottom meets
    // that line.
    lowestLabel_->setContentsMargins(0, 0, 0, pictureCanvas_->height() - 1 - frame_.Bottom);
}

void ZoomDialog::drawPicture() {
    pictureCanvas_->clearTraces();
    pictureCanvas_->clearOverlay();
    Canvas& canvas = pictureCanvas_->traces();
    // The frame's scales are set before the selection and the mapping are derived from it.
    SetFrameScales(frame_);
    // The rectangle is taken again from channel 0's window, so any unconfirmed selection is
    // dropped here.
    selection_ = SelectionOfWindow(frame_, strips_[ChannelShown]);
    const DisplayPaint paint = PaintOf(experiment_, strips_, {}, pictureCanvas_->size(),
                                       pictureCanvas_->devicePixelRatioF());
    showRange(paint);

    const PlotMapping m = MappingOf(frame_);
    {
        // The pen is restored at the end of the block, before the outline is drawn.
        SavedPen saved(canvas);
        canvas.setPenMode(PenMode::Copy);
        canvas.setPenStyle(Qt::SolidLine);
        canvas.setPenColor(QColor(0, 0, 255));
        // Samples are interleaved by channel, so channel 0's i-th sample sits at i times the
        // channel count; the loop stops at the end of the buffer rather than reading past it.
        const std::span<const int16_t> samples = experiment_.SampleBuffer();
        const size_t step = static_cast<size_t>(experiment_.NumChannels());
        for (int32_t i = 0; i < paint.numSamples; ++i) {
            const size_t index = static_cast<size_t>(i) * step + ChannelShown;
            if (index >= samples.size())
                break;
            const int32_t x = CursorColumn(m, i);
            const int32_t y = ZeroLevelRow(m, samples[index]);
            // The first point only moves the pen, so no line joins it from an earlier position.
            if (i == 0)
                canvas.moveTo(x, y);
            else
                canvas.lineTo(x, y);
        }
        // A dotted line across the frame at the row ZeroLevelRow gives for 0.
        const int32_t zero = ZeroLevelRow(m, 0);
        canvas.setPenStyle(Qt::DotLine);
        canvas.polyline(QPoint(frame_.Left, zero), QPoint(frame_.Right, zero));
    }
    drawSelectionOutline();
    buttonDown_ = false;
    pictureCanvas_->flush();
}

void ZoomDialog::drawSelectionOutline() {
    const SelectionRect& r = selection_;
    pictureCanvas_->overlay().focusRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)));
}

void ZoomDialog::pressPointer() {
    buttonDown_ = true;
}

void ZoomDialog::releasePointer() {
    buttonDown_ = false;
}

void ZoomDialog::movePointer(int x, int y) {
    if (!buttonDown_) {
        // Hovering only picks the mode; it stays as last chosen while the button is down, so a
        // drag keeps the corner, edge or move it began with.
        if (const std::optional<DragMode> zone = HoverZone(selection_, x, y)) {
            dragMode_ = *zone;
            if (dragMode_ == DragMode::MoveAll)
                anchor_ = {x, y};
            pictureCanvas_->setCursor(PointerOf(dragMode_));
        } else {
            pictureCanvas_->setCursor(Qt::ArrowCursor);
        }
        return;
    }
    // The old outline is drawn over to erase it before the selection changes, then the new one is
    // drawn.
    drawSelectionOutline();
    selection_ = DragSelection(selection_, dragMode_, x, y, anchor_, frame_);
    drawSelectionOutline();
    pictureCanvas_->flush();
}

bool ZoomDialog::nudgeSelection(const QKeyEvent& key) {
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
    drawSelectionOutline();
    selection_ = NudgeSelection(selection_, dx, dy, farEdge, frame_);
    drawSelectionOutline();
    pictureCanvas_->flush();
    return true;
}

void ZoomDialog::chooseWindows() {
    // The strips the dialog was given stay as they are; only a copy is changed and emitted.
    ChannelStrips chosen = strips_;
    ApplySelection(selection_, frame_, chosen, experiment_.NumChannels());
    emit windowsChosen(chosen);
}

} // namespace tav::gui::dialogs
