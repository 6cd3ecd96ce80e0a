/*
 * Stands between the Experiment and a DisplayCanvas. The constructor builds the display, the time
 * labels, the "t0" label and the gain combo on the client widget, and routes the canvas's mouse,
 * key and repaint signals here. Drawing goes to layers: drawFrame lays out the strips and redraws
 * the background (names and axes) only when paint() or the display's generation changed,
 * showRecords and plotSample draw traces, and cursor and zero-level lines go to the overlay in
 * XOR, so drawing a line twice removes it. Hover chooses a cursorMode in model_; drags and arrow
 * keys then move cursors or zero levels, emit cursorMoved and flush.
 */
#include "display_controller.h"

#include "display/axis_ticks.h"
#include "display/display_gain.h"
#include "display/display_math.h"
#include "experiment/display_description.h"
#include "text/text_numbers.h"
#include "trace_drawing.h"
#include "widgets/display_canvas.h"
#include "widgets/pixel_font.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <cstdlib>

namespace tav::gui {

using widgets::Canvas;
using widgets::DisplayCanvas;
using widgets::PenMode;
using widgets::PixelFont;
using widgets::SavedPen;

namespace {

const QColor CursorGrey(128, 128, 128);
const QColor AxisGrey(96, 96, 96);
constexpr int TickLength = 5;
constexpr int32_t ShiftStep = 10; // Shift with an arrow moves ten steps

QString KeyTargetName(KeyTarget target) {
    switch (target) {
    case KeyTarget::Readout:
        return "readout cursor";
    case KeyTarget::ZeroTime:
        return "zero-time cursor";
    case KeyTarget::ZeroLevel0:
        return "zero level of channel 1";
    case KeyTarget::ZeroLevel1:
        return "zero level of channel 2";
    }
    // Reached only for a value outside the four targets named above.
    return {};
}

// Sample position times msPerSample, formatted as %5.4g; for example, 512 samples at 0.02 ms gives
// "10.24 ms".
QString TimeLabel(double samples, double msPerSample) {
    return QString::fromStdString(
        FormatText("%5.4g ms", {static_cast<long double>(samples * msPerSample)}));
}

// A label's text, sized anew only when it changes.
void SetLabelText(QLabel& label, const QString& text) {
    // drawFrame sets the labels on every frame; skipping unchanged text avoids resizing the label
    // each time.
    if (label.text() == text)
        return;
    label.setText(text);
    label.adjustSize();
}

} // namespace

DisplayController::DisplayController(QWidget* client, Experiment& experiment)
    : QObject(client), experiment_(experiment) {
    display_ = new DisplayCanvas(client);
    display_->setAccessibleName("Display");
    display_->setGeometry(144, 40, 473, 305);
    display_->setAccessibleDescription("No records");
    // keyPressed returns false for keys it does not handle, so those can be handled elsewhere.
    display_->keyHandler = [this](const QKeyEvent& key) { return keyPressed(key); };

    startTimeLabel_ = new QLabel("lbTMin", client);
    endTimeLabel_ = new QLabel("lbTMax", client);
    startTimeLabel_->setAccessibleName("Start time");
    endTimeLabel_->setAccessibleName("End time");
    // Sized to their placeholder text so that timeLabelHeight and the layout have real sizes
    // before the first drawFrame.
    for (QLabel* label : {startTimeLabel_, endTimeLabel_}) {
        label->setFont(PixelFont("Arial", 11, true));
        label->adjustSize();
    }
    startTimeLabel_->move(144, 352);
    endTimeLabel_->move(576, 352);
    zeroCursorLabel_ = new QLabel("t0", client);
    zeroCursorLabel_->setAccessibleName("Zero time");
    zeroCursorLabel_->setFont(PixelFont("Arial", 12));
    zeroCursorLabel_->adjustSize();
    zeroCursorLabel_->hide(); // until the zero-time cursor is drawn

    gainLabel_ = new QLabel("&Gain", client);
    gain_ = new QComboBox(client);
    gain_->setAccessibleName("Gain");
    gain_->view()->setAccessibleName("Gain steps");
    gain_->setToolTip("The voltage window around each channel's zero level (Ctrl+Up, Ctrl+Down)");
    // The mV value is stored as item data; paint() and applyGain read it back through
    // currentData().
    for (const int32_t mV : GainSteps)
        gain_->addItem(QString::fromUtf8("\u00B1%1 mV").arg(mV), mV);
    gainLabel_->setBuddy(gain_);
    // activated comes only from the user's choice, not from setCurrentIndex, so stepGain calls
    // applyGain itself.
    connect(gain_, &QComboBox::activated, this, [this] { applyGain(); });

    connect(display_, &DisplayCanvas::repaintRequested, this, &DisplayController::repaintRequested);
    connect(display_, &DisplayCanvas::mouseMoved, this, &DisplayController::mouseMoved);
    // mouseDown_ lets mouseMoved tell a drag from a hover.
    connect(display_, &DisplayCanvas::mousePressed, this, [this] { mouseDown_ = true; });
    connect(display_, &DisplayCanvas::mouseReleased, this, [this] { mouseDown_ = false; });
    connect(display_, &DisplayCanvas::doubleClicked, this, &DisplayController::doubleClicked);
}

int DisplayController::timeLabelHeight() const {
    return endTimeLabel_->height();
}

int DisplayController::zeroMarkRowHeight() const {
    // The extra 2 pixels match the gap that placeZeroTimeLabel leaves between the display and
    // "t0".
    return zeroCursorLabel_->height() + 2;
}

int DisplayController::timeLabelWidth() const {
    // Measured on a sample text rather than the label's current text, so the width does not change
    // with the time range.
    return QFontMetrics(endTimeLabel_->font()).horizontalAdvance("10.23 ms");
}

void DisplayController::setLook(const DisplayLook& look) {
    look_ = look;
    // The window sets the labels' fonts, so they are resized to their text here.
    for (QLabel* label : {startTimeLabel_, endTimeLabel_, zeroCursorLabel_})
        label->adjustSize();
}

QWidget* DisplayController::widget() const {
    return display_;
}

const QImage& DisplayController::image() const {
    return display_->image();
}

DisplayPaint DisplayController::paint() const {
    // Bundles everything the background depends on; drawBackground compares it with what it last
    // drew.
    return PaintOf(experiment_, model_.strips, look_, display_->size(),
                   display_->devicePixelRatioF(), gain_->currentData().toInt());
}

void DisplayController::followExperiment() {
    const uint64_t layout = experiment_.revisions().layout;
    // Same revision: the model is kept, so zoom and cursors survive across frames.
    if (layout == layoutSeen_)
        return;
    layoutSeen_ = layout;
    model_.startOver(experiment_.SamplesPerChannel());
    // A new layout also starts at the first gain step.
    gain_->setCurrentIndex(0);
}

void DisplayController::zoomOut() {
    model_.zoomOut(experiment_.SamplesPerChannel());
    gain_->setCurrentIndex(0);
    // Only requests a redraw; the records are drawn again by showRecords.
    experiment_.RequestRedraw();
}

QWidget* DisplayController::gainLabel() const {
    return gainLabel_;
}

QWidget* DisplayController::gainControl() const {
    return gain_;
}

void DisplayController::stepGain(int steps) {
    // Clamped to the combo's range; at either end a step beyond it gives the same index and
    // returns without redrawing.
    const int index = std::clamp(gain_->currentIndex() + steps, 0, gain_->count() - 1);
    if (index == gain_->currentIndex())
        return;
    gain_->setCurrentIndex(index);
    applyGain();
}

void DisplayController::applyGain() {
    const int32_t mV = gain_->currentData().toInt();
    // Relies on model_.strips holding an entry for each channel; each strip's voltage window is
    // rebuilt around that channel's current zero level.
    for (int32_t i = 0; i < experiment_.NumChannels(); ++i) {
        const ChannelCalibration ch = experiment_.Channel(i);
        ChannelStrip& strip = model_.strips[static_cast<size_t>(i)];
        strip = WithGain(strip, mV, ch.zeroLevel, ch.unitsPerCount);
    }
    experiment_.RequestRedraw();
}

void DisplayController::drawFrame() {
    // First, so a new layout resets the model before the strips are laid out for it.
    followExperiment();
    ChannelStrips& channels = model_.strips;
    // Gives each channel's strip its pixel bounds for the display's current size.
    LayoutStrips(channels, display_->width(), display_->height(), experiment_.NumChannels());
    // Under the row where "t0" marks the zero-time cursor, so the two never run together.
    const int labelTop = display_->y() + display_->height() + zeroMarkRowHeight();
    const double msPerSample = experiment_.SampleInterval() * 1000.0;
    // Channel 0's sample range labels both ends of the whole display.
    SetLabelText(*startTimeLabel_, TimeLabel(channels[0].xMin, msPerSample));
    SetLabelText(*endTimeLabel_, TimeLabel(channels[0].xMax, msPerSample));
    startTimeLabel_->move(display_->x(), labelTop);
    // Right-aligned to the display's edge, using the width that SetLabelText just adjusted.
    endTimeLabel_->move(display_->x() + display_->width() - endTimeLabel_->width(), labelTop);
    drawBackground();
}

void DisplayController::drawBackground() {
    const DisplayPaint now = paint();
    // Both must match: the same paint on a new generation of layers would still find the
    // background blank.
    if (backgroundPaint_ && *backgroundPaint_ == now &&
        backgroundGeneration_ == display_->generation())
        return;
    backgroundPaint_ = now;
    backgroundGeneration_ = display_->generation();
    // Cleared first, then names and axes are drawn over it.
    display_->clearBackground();
    drawChannelNames(now);
    drawAxes(now);
}

void DisplayController::drawAxes(const DisplayPaint& paint) {
    if (!paint.look.axes)
        return;
    Canvas& c = display_->background();
    // Sets every pen property the axes use, since the canvas keeps its pen state between calls.
    c.setPenMode(PenMode::Copy);
    c.setPenStyle(Qt::SolidLine);
    c.setPenColor(AxisGrey);
    c.setPenWidth(0);
    c.setFontColor(AxisGrey);
    c.setFont("Arial", paint.look.textSize(7));
    for (int32_t i = 0; i < paint.numChannels; ++i)
        drawVoltageScale(paint, i);
    drawTimeAxis(paint);
}

// Ticks at round mV values inside the strip's right edge, each labelled at its left (none in
// the last strip's bottom rows, where the time axis is labelled), and the unit at the top.
void DisplayController::drawVoltageScale(const DisplayPaint& paint, int32_t channel) {
    Canvas& c = display_->background();
    const auto k = static_cast<size_t>(channel);
    const PlotMapping m = MappingOf(paint.strips[k]);
    const int textHeight = c.textExtent("0").height();
    // Ticks end one pixel inside the strip's right edge.
    const int right = AddPixels(m.Right, -1);
    const bool timeAxisBelow = channel == paint.numChannels - 1;
    // The last strip keeps two text heights plus a tick clear for the time axis; others keep one
    // text height so a label ends inside the strip. For example, with Bottom 300 and text 12 high,
    // the limits are 271 and 288.
    const int lowestLabel = m.Bottom - (timeAxisBelow ? 2 * textHeight + TickLength : textHeight);
    const auto ticks =
        VoltageTicks(m, paint.zeroLevels[k], paint.unitsPerCount[k], 2.0 * textHeight);
    for (const AxisTick& tick : ticks) {
        c.polyline(QPoint(right - TickLength, tick.pixel), QPoint(right, tick.pixel));
        const QString label = QString::fromStdString(FormatText("%g", {1.0L * tick.value}));
        // Centred on its tick, but never above the strip's top.
        const int y = std::max(tick.pixel - textHeight / 2, m.Top);
        // Ticks below the limit are still drawn; only their labels are dropped.
        if (y <= lowestLabel)
            c.textOut(right - TickLength - 2 - c.textExtent(label).width(), y, label);
    }
    const QString& unit = paint.units[k];
    // The unit sits right-aligned at the strip's top, one pixel down.
    c.textOut(right - c.textExtent(unit).width(), m.Top + 1, unit);
}

// Ticks at round ms values up from the bottom of the display, each labelled above, and the unit
// after the labels, clear of the voltage scale's labels.
void DisplayController::drawTimeAxis(const DisplayPaint& paint) {
    Canvas& c = display_->background();
    // Index 0 even when there are no channels.
    const int32_t last = std::max(paint.numChannels, 1) - 1;
    const PlotMapping m = MappingOf(paint.strips[static_cast<size_t>(last)]);
    const QSize text = c.textExtent("00.00");
    const int bottom = AddPixels(m.Bottom, -1);
    const int labelTop = bottom - TickLength - text.height();
    // Leaves room at the right for a label as wide as "-150" plus two tick lengths, then "ms", so
    // the unit stays left of the voltage labels.
    const int unitLeft =
        m.Right - 2 * TickLength - c.textExtent("-150").width() - c.textExtent("ms").width();
    for (const AxisTick& tick : TimeTicks(m, paint.msPerSample, 1.5 * text.width())) {
        c.polyline(QPoint(tick.pixel, bottom - TickLength), QPoint(tick.pixel, bottom));
        const QString label = QString::fromStdString(FormatText("%g", {1.0L * tick.value}));
        const int width = c.textExtent(label).width();
        // Centred on its tick, but never left of the strip; the label is dropped if it would come
        // within a tick length of the unit. For example, with unitLeft 400 and a label 20 wide, x
        // must be at most 375.
        const int x = std::max(tick.pixel - width / 2, m.Left);
        if (x + width + TickLength <= unitLeft)
            c.textOut(x, labelTop, label);
    }
    c.textOut(unitLeft, labelTop, "ms");
}

// " " and each channel's name at the left of its strip.
void DisplayController::drawChannelNames(const DisplayPaint& paint) {
    Canvas& c = display_->background();
    c.setFontColor(Qt::black);
    c.setFont("Arial", paint.look.textSize(8));
    for (int32_t i = 0; i < paint.numChannels; ++i) {
        const ChannelStrip& strip = paint.strips[static_cast<size_t>(i)];
        // At the strip's left edge, halfway down it.
        c.textOut(strip.Left, (strip.Top + strip.Bottom) / 2,
                  " " + paint.names[static_cast<size_t>(i)]);
    }
}

void DisplayController::erase() {
    display_->clearTraces();
    // The background layer is left as it is.
    display_->clearOverlay();
}

void DisplayController::plotSample(const SweepSample& sample) {
    if (sample.first) {
        // The frame was drawn at the sweep's start, and erasing leaves it.
        erase();
        // Erasing cleared the overlay, so the zero levels are drawn into it anew.
        for (int ch = 0; ch < experiment_.NumChannels(); ++ch)
            drawZeroLevel(ch, experiment_.Channel(ch).zeroLevel);
    }
    const ChannelStrip& ch = model_.strips[static_cast<size_t>(sample.channel)];
    // Values outside the strip's window are drawn at its top or bottom edge.
    const double v = std::min<double>(std::max<double>(sample.value, ch.yMin), ch.yMax);
    const PlotMapping m = MappingOf(ch);
    const PixelPoint point{SampleColumn(m, sample.x), SampleRow(m, v)};
    PixelPoint& last = lastPoint_[static_cast<size_t>(sample.channel)];
    // At the sweep's first column the segment starts at the point itself, so no line joins it to
    // the previous sweep's end.
    if (sample.x == 0)
        last = point;
    Canvas& c = display_->traces();
    c.setPenColor(look_.traceColor(RecordRole::Selected));
    c.setPenWidth(look_.traceWidth());
    c.polyline(QPoint(last.x, last.y), QPoint(point.x, point.y));
    last = point;
}

void DisplayController::showRecords() {
    if (experiment_.RedrawDue() || model_.list.Redraw)
        erase();
    else
        drawCursorLines(); // XOR: removes the lines drawn before
    experiment_.ReadListedRecords(model_.list, [this](RecordRole role) { drawRecord(role); });
    model_.keepReadoutInView();

    drawBackground();
    Canvas& c = display_->traces();
    const ChannelStrip& ch0 = model_.strips[0];
    // A dotted line at value 0 in channel 0, when 0 lies in its window: y = Bottom − trunc(−yScale
    // × yMin); yMin −100 with yScale 0.5 puts it 50 pixels above Bottom.
    if (ch0.yMin <= 0 && 0 <= ch0.yMax) {
        const int y = AddPixels(ch0.Bottom, -Trunc(-static_cast<double>(ch0.yScale) * ch0.yMin));
        c.setPenColor(look_.traceColor(RecordRole::Selected));
        c.setPenWidth(look_.traceWidth());
        c.setPenStyle(Qt::DotLine);
        c.moveTo(ch0.Left, y);
        c.lineTo(ch0.Right, y);
        // Restored so that later traces are drawn solid.
        c.setPenStyle(Qt::SolidLine);
    }
    drawCursorLines();
}

// The record in the sample buffer, every channel in its strip.
void DisplayController::drawRecord(RecordRole role) {
    const int32_t n = experiment_.NumChannels();
    Canvas& c = display_->traces();
    c.setPenColor(look_.traceColor(role));
    c.setPenWidth(look_.traceWidth());
    // Each channel reads its samples from the shared buffer using the channel count and that
    // channel's place.
    for (int32_t i = 0; i < n; ++i)
        DrawTrace(c, MappingOf(model_.strips[static_cast<size_t>(i)]), experiment_.SampleBuffer(),
                  experiment_.SamplesPerChannel(), n, experiment_.Channel(i).place);
}

// The readout and zero-time cursors and every channel's zero level, in XOR.
void DisplayController::drawCursorLines() {
    // With -1 nothing is removed, so a second call draws the same lines again and XOR clears them;
    // the zero-time call also queues placement of its label.
    drawTimeCursor(model_.readoutIndex, -1, TimeCursor::Readout);
    drawTimeCursor(model_.zeroTimeIndex, -1, TimeCursor::ZeroTime);
    for (int32_t i = 0; i < experiment_.NumChannels(); ++i)
        drawZeroLevel(i, experiment_.Channel(i).zeroLevel);
}

void DisplayController::drawTimeCursor(int32_t index, int32_t previous, TimeCursor label) {
    Canvas& c = display_->overlay();
    SavedPen saved(c);
    c.setPenMode(PenMode::Xor);
    c.setPenColor(CursorGrey);
    c.setPenWidth(look_.lineWidth());
    const PlotMapping m = MappingOf(model_.strips[0]);
    const int bottom = display_->y() + display_->height();
    // Drawing the old column again in XOR removes it before the new one is drawn.
    if (previous >= 0) {
        const int x = SampleColumn(m, previous);
        c.polyline(QPoint(x, bottom), QPoint(x, 0));
    }
    const int x = SampleColumn(m, index);
    c.polyline(QPoint(x, bottom), QPoint(x, 0));
    if (label == TimeCursor::ZeroTime) {
        // After the drawing: showing the label lays the window out again, which may give the
        // display a new size and so a new canvas.
        QMetaObject::invokeMethod(
            this,
            [this, x, inside = x >= m.Left && x <= m.Right] { placeZeroTimeLabel(x, inside); },
            Qt::QueuedConnection);
    }
}

void DisplayController::placeZeroTimeLabel(int x, bool inside) {
    // Off the display means outside channel 0's strip, from Left to Right.
    if (!inside) {
        zeroCursorLabel_->hide();
        return;
    }
    // Offset by the display's position into the client's coordinates, 2 pixels below the display
    // as zeroMarkRowHeight allows.
    zeroCursorLabel_->move(AddPixels(x, display_->x()), display_->y() + display_->height() + 2);
    zeroCursorLabel_->show();
}

void DisplayController::drawZeroLevel(int channel, int32_t level) {
    Canvas& c = display_->overlay();
    SavedPen saved(c);
    c.setPenMode(PenMode::Xor);
    c.setPenColor(CursorGrey);
    c.setPenWidth(look_.lineWidth());
    // Only strips 0 and 1 are used here; any other channel number draws in the nearer of these
    // two.
    const ChannelStrip& ch = model_.strips[static_cast<size_t>(std::clamp(channel, 0, 1))];
    const int y = ZeroLevelRow(MappingOf(ch), level);
    c.polyline(QPoint(ch.Left, y), QPoint(ch.Right, y));
}

void DisplayController::flush() {
    display_->flush();
}

void DisplayController::updateDescription() {
    display_->setAccessibleDescription(
        QString::fromStdString(DescribeDisplay(experiment_, cursors())) + "; arrow keys move the " +
        KeyTargetName(keyTarget_));
}

void DisplayController::endDrag() {
    mouseDown_ = false;
    // A later press drags nothing until hover chooses a target again.
    model_.cursorMode = CursorMode::cmNone;
}

bool DisplayController::takeDoubleClickDuringDrag() {
    // The double-click flag is cleared on every call. It is reported only if the button is also
    // down, and then the drag ends as well.
    const bool during = doubleClicked_ && mouseDown_;
    if (during)
        mouseDown_ = false;
    doubleClicked_ = false;
    return during;
}

void DisplayController::doubleClicked() {
    emit zoomRequested(); // the dialog's closing ends the drag the double click began
    doubleClicked_ = true;
}

// Hovering chooses what a drag moves, and shows it by the mouse pointer's shape.
void DisplayController::hover(int x, int y) {
    DisplayModel& d = model_;
    // Within 3 pixels: a cursor at column 100 is caught from x 97 to 103.
    auto near = [](int64_t a, int64_t b) { return std::llabs(a - b) < 4; };
    const PlotMapping m0 = MappingOf(d.strips[0]);
    // Reset on every hover, so a pointer away from all lines drags nothing.
    d.cursorMode = CursorMode::cmNone;
    display_->setCursor(Qt::ArrowCursor);
    // The readout cursor wins when both time cursors are near; zero levels are checked only when
    // neither is.
    if (near(x, CursorColumn(m0, d.readoutIndex))) {
        d.cursorMode = CursorMode::cmReadout;
        display_->setCursor(Qt::SizeHorCursor);
    } else if (near(x, CursorColumn(m0, d.zeroTimeIndex))) {
        d.cursorMode = CursorMode::cmZeroTime;
        display_->setCursor(Qt::SizeHorCursor);
    } else {
        // No break: when two zero lines are near, the last channel wins.
        for (int32_t i = 0; i < experiment_.NumChannels(); ++i) {
            const int32_t zero = experiment_.Channel(i).zeroLevel;
            if (near(y, ZeroLevelRow(MappingOf(d.strips[static_cast<size_t>(i)]), zero))) {
                d.setDragChannel(i);
                d.cursorMode = CursorMode::cmZeroLevel;
                display_->setCursor(Qt::SizeVerCursor);
            }
        }
    }
}

void DisplayController::mouseMoved(int x, int y) {
    if (!mouseDown_) {
        hover(x, y);
        return;
    }
    (void)experiment_.AbandonSweep(AbandonReason::MouseDrag);
    switch (model_.cursorMode) {
    case CursorMode::cmReadout: {
        // Returns the old index, which drawTimeCursor uses to XOR the old line away.
        const int32_t previous = model_.moveTimeCursor(TimeCursor::Readout, x);
        drawTimeCursor(model_.readoutIndex, previous, TimeCursor::Readout);
        break;
    }
    case CursorMode::cmZeroTime: {
        const int32_t previous = model_.moveTimeCursor(TimeCursor::ZeroTime, x);
        drawTimeCursor(model_.zeroTimeIndex, previous, TimeCursor::ZeroTime);
        break;
    }
    case CursorMode::cmZeroLevel: {
        const int channel = model_.dragChannel;
        const int32_t level = LevelAtRow(model_.strips[static_cast<size_t>(channel)], y);
        drawZeroLevel(channel, experiment_.SetZeroLevel(channel, level)); // removes the old line
        drawZeroLevel(channel, level);
        drawBackground(); // the voltage scale counts from the zero level
        break;
    }
    default:
        break;
    }
    // The readout is stale; flush then shows the moved lines at once.
    emit cursorMoved();
    flush();
}

bool DisplayController::keyPressed(const QKeyEvent& key) {
    // Shift makes each arrow press move ShiftStep units instead of one.
    const int32_t steps = key.modifiers().testFlag(Qt::ShiftModifier) ? ShiftStep : 1;
    switch (key.key()) {
    case Qt::Key_Left:
        stepTimeCursor(-steps);
        return true;
    case Qt::Key_Right:
        stepTimeCursor(steps);
        return true;
    case Qt::Key_Up:
        stepZeroLevel(steps);
        return true;
    case Qt::Key_Down:
        stepZeroLevel(-steps);
        return true;
    case Qt::Key_Space:
    case Qt::Key_C:
        chooseNextKeyTarget();
        return true;
    default:
        // Returning false leaves other keys to other handlers.
        return false;
    }
}

// Readout cursor, zero-time cursor, zero level of each channel, and round again.
void DisplayController::chooseNextKeyTarget() {
    switch (keyTarget_) {
    case KeyTarget::Readout:
        keyTarget_ = KeyTarget::ZeroTime;
        break;
    case KeyTarget::ZeroTime:
        keyTarget_ = KeyTarget::ZeroLevel0;
        break;
    case KeyTarget::ZeroLevel0:
        // With one channel the second zero level is skipped.
        keyTarget_ = experiment_.NumChannels() > 1 ? KeyTarget::ZeroLevel1 : KeyTarget::Readout;
        break;
    case KeyTarget::ZeroLevel1:
        keyTarget_ = KeyTarget::Readout;
        break;
    }
    updateDescription();
}

// The chosen time cursor (the readout cursor while a zero level is chosen) moved by `samples`;
// the readout follows at the next tick.
void DisplayController::stepTimeCursor(int32_t samples) {
    // Nothing moves while the sweep cannot be abandoned.
    if (!experiment_.AbandonSweep(AbandonReason::CursorKey))
        return;
    // Only the ZeroTime target moves the zero-time cursor; every other target, zero levels
    // included, moves the readout cursor.
    const TimeCursor cursor =
        keyTarget_ == KeyTarget::ZeroTime ? TimeCursor::ZeroTime : TimeCursor::Readout;
    const int32_t previous = model_.stepTimeCursor(cursor, samples);
    drawTimeCursor(model_.cursorIndex(cursor), previous, cursor);
    emit cursorMoved();
    flush();
}

// The chosen zero level (channel 0's while a time cursor is chosen) moved by `rows` pixel rows.
void DisplayController::stepZeroLevel(int32_t rows) {
    if (!experiment_.AbandonSweep(AbandonReason::CursorKey))
        return;
    // A second channel's level chosen before a one-channel experiment was loaded is gone.
    const int channel =
        keyTarget_ == KeyTarget::ZeroLevel1 && experiment_.NumChannels() > 1 ? 1 : 0;
    model_.setDragChannel(channel);
    const ChannelStrip& strip = model_.strips[static_cast<size_t>(channel)];
    // Pixel rows are converted to counts: Shift+Up with 4 counts per row asks for a step of 40
    // counts.
    const int32_t level =
        StepLevel(strip, experiment_.Channel(channel).zeroLevel, rows * CountsPerRow(strip));
    drawZeroLevel(channel, experiment_.SetZeroLevel(channel, level)); // removes the old line
    drawZeroLevel(channel, level);
    drawBackground(); // the voltage scale counts from the zero level
    emit cursorMoved();
    flush();
}

} // namespace tav::gui
