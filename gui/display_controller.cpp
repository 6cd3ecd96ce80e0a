#include "display_controller.h"

#include "display_canvas.h"
#include "display_math.h"
#include "experiment/display_description.h"
#include "pixel_font.h"
#include "text_numbers.h"
#include "trace_drawing.h"

#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <cstdlib>

namespace tav::gui {

namespace {

const QColor CursorGrey(128, 128, 128);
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
    return {};
}

QString TimeLabel(double samples, double msPerSample) {
    return QString::fromStdString(
        FormatText("%5.4g ms", {static_cast<long double>(samples * msPerSample)}));
}

} // namespace

DisplayController::DisplayController(QWidget* client, Experiment& experiment)
    : QObject(client), experiment_(experiment) {
    display_ = new DisplayCanvas(client);
    display_->setAccessibleName("Display");
    display_->setGeometry(144, 40, 473, 305);
    display_->setAccessibleDescription("No records");
    display_->keyHandler = [this](const QKeyEvent& key) { return keyPressed(key); };

    startTimeLabel_ = new QLabel("lbTMin", client);
    endTimeLabel_ = new QLabel("lbTMax", client);
    startTimeLabel_->setAccessibleName("Start time");
    endTimeLabel_->setAccessibleName("End time");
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

    connect(display_, &DisplayCanvas::repaintRequested, this, &DisplayController::repaintRequested);
    connect(display_, &DisplayCanvas::mouseMoved, this, &DisplayController::mouseMoved);
    connect(display_, &DisplayCanvas::mousePressed, this, [this] { mouseDown_ = true; });
    connect(display_, &DisplayCanvas::mouseReleased, this, [this] { mouseDown_ = false; });
    connect(display_, &DisplayCanvas::doubleClicked, this, &DisplayController::doubleClicked);
}

void DisplayController::setGeometry(const QRect& place) {
    display_->setGeometry(place);
}

QRect DisplayController::geometry() const {
    return display_->geometry();
}

int DisplayController::timeLabelHeight() const {
    return endTimeLabel_->height();
}

int DisplayController::zeroMarkRowHeight() const {
    return zeroCursorLabel_->height() + 2;
}

int DisplayController::timeLabelWidth() const {
    return QFontMetrics(endTimeLabel_->font()).horizontalAdvance("10.23 ms");
}

void DisplayController::setLook(const DisplayLook& look) {
    look_ = look;
    for (QLabel* label : {startTimeLabel_, endTimeLabel_, zeroCursorLabel_})
        label->adjustSize();
}

QWidget* DisplayController::widget() const {
    return display_;
}

const QImage& DisplayController::image() const {
    return display_->image();
}

Canvas& DisplayController::canvas() {
    return display_->canvas();
}

void DisplayController::drawFrame() {
    TChannels& channels = experiment_.Channels();
    LayoutStrips(channels, display_->width(), display_->height(), experiment_.NumChannels());
    // Under the row where "t0" marks the zero-time cursor, so the two never run together.
    const int labelTop = display_->y() + display_->height() + zeroMarkRowHeight();
    const double msPerSample = static_cast<double>(experiment_.AnalysisBlock().dt) * 1000.0;
    startTimeLabel_->setText(TimeLabel(channels[0].xMin, msPerSample));
    endTimeLabel_->setText(TimeLabel(channels[0].xMax, msPerSample));
    startTimeLabel_->adjustSize();
    endTimeLabel_->adjustSize();
    startTimeLabel_->move(display_->x(), labelTop);
    endTimeLabel_->move(display_->x() + display_->width() - endTimeLabel_->width(), labelTop);
    drawChannelNames();
}

// " " and each channel's name at the left of its strip.
void DisplayController::drawChannelNames() {
    Canvas& c = canvas();
    c.setFont("Arial", look_.textSize(8));
    for (int32_t i = 0; i < experiment_.NumChannels(); ++i) {
        const TChannel& ch = experiment_.Channels()[static_cast<size_t>(i)];
        c.textOut(ch.Left, (ch.Top + ch.Bottom) / 2, " " + QString::fromLatin1(ch.Name));
    }
}

void DisplayController::erase() {
    canvas().fillRect(QRect(0, 0, display_->width(), display_->height()), Qt::white);
}

void DisplayController::plotSample(const SweepSample& sample) {
    const TChannels& channels = experiment_.Channels();
    if (sample.first) {
        erase();
        drawFrame();
        for (int ch = 0; ch < experiment_.NumChannels(); ++ch)
            drawZeroLevel(ch, channels[static_cast<size_t>(ch)].ADCZero);
    }
    const TChannel& ch = channels[static_cast<size_t>(sample.channel)];
    const double v = std::min<double>(std::max<double>(sample.value, ch.yMin), ch.yMax);
    const PlotMapping m = MappingOf(ch);
    const PixelPoint point{SampleColumn(m, sample.x), SampleRow(m, v)};
    PixelPoint& last = lastPoint_[static_cast<size_t>(sample.channel)];
    if (sample.x == 0)
        last = point;
    Canvas& c = canvas();
    c.setPenColor(look_.traceColor(ch.Color));
    c.setPenWidth(look_.traceWidth());
    c.polyline(QPoint(last.x, last.y), QPoint(point.x, point.y));
    last = point;
}

void DisplayController::showRecords() {
    if (experiment_.DisplayList().Redraw)
        erase();
    else
        drawCursorLines(); // XOR: removes the lines drawn before
    experiment_.ReadListedRecords([this](RecordRole) { drawRecord(); });

    drawChannelNames();
    Canvas& c = canvas();
    const TChannel& ch0 = experiment_.Channels()[0];
    if (ch0.yMin <= 0 && 0 <= ch0.yMax) {
        const int y = AddPixels(ch0.Bottom, -Trunc(-static_cast<double>(ch0.yScale) * ch0.yMin));
        const Qt::PenStyle style = c.penStyle();
        c.setPenStyle(Qt::DotLine);
        c.moveTo(ch0.Left, y);
        c.lineTo(ch0.Right, y);
        c.setPenStyle(style);
    }
    drawCursorLines();
}

// The record in the sample buffer, every channel in its strip.
void DisplayController::drawRecord() {
    const int32_t n = experiment_.NumChannels();
    const TChannels& chs = experiment_.Channels();
    Canvas& c = canvas();
    c.setPenColor(look_.traceColor(chs[0].Color));
    c.setPenWidth(look_.traceWidth());
    for (int32_t i = 0; i < n; ++i)
        DrawTrace(c, MappingOf(chs[static_cast<size_t>(i)]), experiment_.SampleBuffer(),
                  experiment_.WorkHeader().NumSamples, n,
                  static_cast<int32_t>(SamplePosition(experiment_.WorkHeader(), chs, i, 0)));
}

// The readout and zero-time cursors and every channel's zero level, in XOR.
void DisplayController::drawCursorLines() {
    const TChannels& chs = experiment_.Channels();
    drawTimeCursor(chs[0].CursorIndex, -1, TimeCursor::Readout);
    drawTimeCursor(chs[0].ZeroIndex, -1, TimeCursor::ZeroTime);
    for (int32_t i = 0; i < experiment_.NumChannels(); ++i)
        drawZeroLevel(i, chs[static_cast<size_t>(i)].ADCZero);
}

void DisplayController::drawTimeCursor(int32_t index, int32_t previous, TimeCursor label) {
    Canvas& c = canvas();
    SavedPen saved(c);
    c.setPenMode(PenMode::Xor);
    c.setPenColor(CursorGrey);
    c.setPenWidth(look_.lineWidth());
    const PlotMapping m = MappingOf(experiment_.Channels()[0]);
    const int bottom = display_->y() + display_->height();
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
    if (!inside) {
        zeroCursorLabel_->hide();
        return;
    }
    zeroCursorLabel_->move(AddPixels(x, display_->x()), display_->y() + display_->height() + 2);
    zeroCursorLabel_->show();
}

void DisplayController::drawZeroLevel(int channel, int32_t level) {
    Canvas& c = canvas();
    SavedPen saved(c);
    c.setPenMode(PenMode::Xor);
    c.setPenColor(CursorGrey);
    c.setPenWidth(look_.lineWidth());
    const TChannel& ch = experiment_.Channels()[static_cast<size_t>(std::clamp(channel, 0, 1))];
    const int y = ZeroLevelRow(MappingOf(ch), level);
    c.polyline(QPoint(ch.Left, y), QPoint(ch.Right, y));
}

void DisplayController::flush() {
    display_->flush();
}

void DisplayController::updateDescription() {
    display_->setAccessibleDescription(QString::fromStdString(DescribeDisplay(experiment_)) +
                                       "; arrow keys move the " + KeyTargetName(keyTarget_));
}

void DisplayController::endDrag() {
    mouseDown_ = false;
    experiment_.setCursorMode(CursorMode::cmNone);
}

bool DisplayController::takeDoubleClickDuringDrag() {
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
    Experiment& e = experiment_;
    const TChannel& ch0 = e.Channels()[0];
    auto near = [](int64_t a, int64_t b) { return std::llabs(a - b) < 4; };
    const PlotMapping m0 = MappingOf(ch0);
    e.setCursorMode(CursorMode::cmNone);
    display_->setCursor(Qt::ArrowCursor);
    if (near(x, CursorColumn(m0, ch0.CursorIndex))) {
        e.setCursorMode(CursorMode::cmReadout);
        display_->setCursor(Qt::SizeHorCursor);
    } else if (near(x, CursorColumn(m0, ch0.ZeroIndex))) {
        e.setCursorMode(CursorMode::cmZeroTime);
        display_->setCursor(Qt::SizeHorCursor);
    } else {
        for (int32_t i = 0; i < e.NumChannels(); ++i) {
            const TChannel& ch = e.Channels()[static_cast<size_t>(i)];
            if (near(y, ZeroLevelRow(MappingOf(ch), ch.ADCZero))) {
                e.setDragChannel(i);
                e.setCursorMode(CursorMode::cmZeroLevel);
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
    Experiment& e = experiment_;
    (void)e.AbandonSweep(AbandonReason::MouseDrag);
    const TChannel& ch0 = e.Channels()[0];
    switch (e.cursorMode()) {
    case CursorMode::cmReadout: {
        const int32_t previous = e.MoveTimeCursor(TimeCursor::Readout, x);
        drawTimeCursor(ch0.CursorIndex, previous, TimeCursor::Readout);
        break;
    }
    case CursorMode::cmZeroTime: {
        const int32_t previous = e.MoveTimeCursor(TimeCursor::ZeroTime, x);
        drawTimeCursor(ch0.ZeroIndex, previous, TimeCursor::ZeroTime);
        break;
    }
    case CursorMode::cmZeroLevel: {
        const int channel = e.dragChannel();
        drawZeroLevel(channel, e.MoveZeroLevel(y)); // removes the old line
        drawZeroLevel(channel, e.Channels()[static_cast<size_t>(channel)].ADCZero);
        break;
    }
    default:
        break;
    }
    emit cursorMoved();
    flush();
}

bool DisplayController::keyPressed(const QKeyEvent& key) {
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
    if (!experiment_.AbandonSweep(AbandonReason::CursorKey))
        return;
    const TimeCursor cursor =
        keyTarget_ == KeyTarget::ZeroTime ? TimeCursor::ZeroTime : TimeCursor::Readout;
    const int32_t previous = experiment_.StepTimeCursor(cursor, samples);
    const TChannel& ch0 = experiment_.Channels()[0];
    drawTimeCursor(cursor == TimeCursor::Readout ? ch0.CursorIndex : ch0.ZeroIndex, previous,
                   cursor);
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
    experiment_.setDragChannel(channel);
    const TChannel& ch = experiment_.Channels()[static_cast<size_t>(channel)];
    const int32_t previous = experiment_.StepZeroLevel(rows * CountsPerRow(ch));
    drawZeroLevel(channel, previous); // removes the old line
    drawZeroLevel(channel, ch.ADCZero);
    emit cursorMoved();
    flush();
}

} // namespace tav::gui
