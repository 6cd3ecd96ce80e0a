#pragma once

// The display and what belongs to it: the canvas with the records, the running sweep, the cursor
// lines, the zero levels and the axes; the time labels under it; the gain control; the mouse that
// drags the cursors and the keys that move them; the look chosen in the View menu; and the
// display in words for assistive tools. It keeps what it shows in its display model (strips,
// cursors, the records listed) and draws the records the experiment holds; a zero level, which
// the data file stores, is moved through the experiment.

#include "display_look.h"
#include "display_model.h"
#include "display_paint.h"
#include "experiment/experiment.h"

#include <QObject>
#include <QRect>

#include <array>
#include <optional>

class QComboBox;
class QImage;
class QKeyEvent;
class QLabel;

namespace tav::gui::widgets {
class Canvas;
class DisplayCanvas;
} // namespace tav::gui::widgets

namespace tav::gui {

// What the display's arrow keys move: Left/Right a time cursor, Up/Down a zero level.
enum class KeyTarget : uint8_t { Readout, ZeroTime, ZeroLevel0, ZeroLevel1 };

class DisplayController : public QObject {
    Q_OBJECT
public:
    // Makes the display and its labels on `client`; `experiment` must outlive it.
    DisplayController(QWidget* client, Experiment& experiment);

    // --- Layout and look ---
    [[nodiscard]] int timeLabelHeight() const;
    // The row under the display where "t0" marks the zero-time cursor; the time labels lie under
    // it.
    [[nodiscard]] int zeroMarkRowHeight() const;
    // The room one time label needs beside the playback group.
    [[nodiscard]] int timeLabelWidth() const;
    [[nodiscard]] const DisplayLook& look() const { return look_; }
    // The window sets the labels' text size with every control's; the display is laid out again
    // by the window.
    void setLook(const DisplayLook& look);
    [[nodiscard]] QWidget* widget() const;
    [[nodiscard]] const QImage& image() const;
    // What the display paints with now: its strips, gain, zero levels, look and size.
    [[nodiscard]] DisplayPaint paint() const;
    // What the display shows: strips, cursors, what a drag moves.
    [[nodiscard]] DisplayModel& model() { return model_; }
    [[nodiscard]] const DisplayModel& model() const { return model_; }
    // The cursors as the experiment's readout takes them.
    [[nodiscard]] CursorIndexes cursors() const {
        return {model_.readoutIndex, model_.zeroTimeIndex};
    }
    // A fresh or loaded experiment starts the display over (whole record, cursors back).
    void followExperiment();
    // Every channel shows the whole record and the converter's whole range, drawn anew.
    void zoomOut();
    // The gain control and its label, for the window to lay out.
    [[nodiscard]] QWidget* gainLabel() const;
    [[nodiscard]] QWidget* gainControl() const;
    // The gain `steps` steps higher (a narrower voltage window) or lower, held within the steps.
    void stepGain(int steps);

    // --- Drawing ---
    // Lays out the channel strips for the display's size, labels the time range, and draws the
    // background (the channels' names and the axes) when what it shows has changed.
    void drawFrame();
    // Erases the traces and the cursor lines; the background stays.
    void erase();
    // Draws one sample of the running sweep from its channel's last point; the first sample of
    // a sweep erases the traces and cursor lines, leaving the frame drawn at the sweep's start.
    void plotSample(const SweepSample& sample);
    // Reads and draws every listed record still to be drawn, with the cursor lines.
    void showRecords();
    // A time cursor at sample `index` in XOR, removing the one at `previous` (when not -1); the
    // zero-time cursor's label follows it.
    void drawTimeCursor(int32_t index, int32_t previous, TimeCursor label);
    // A channel's zero level at `level` counts in XOR.
    void drawZeroLevel(int channel, int32_t level);
    // Copies what was drawn since the last call to the screen.
    void flush();
    // Tells assistive tools what the display shows and what the arrow keys move.
    void updateDescription();

    // --- The mouse and the keys ---
    [[nodiscard]] KeyTarget keyTarget() const { return keyTarget_; }
    [[nodiscard]] bool dragging() const { return mouseDown_; }
    // Ends a drag: nothing is moved until the mouse is pressed again and hovers anew.
    void endDrag();
    // The mouse counts as released: nothing is dragged until it is pressed again.
    void releaseMouse() { mouseDown_ = false; }
    // True once after a double click that came while the mouse was held down.
    [[nodiscard]] bool takeDoubleClickDuringDrag();

signals:
    void repaintRequested(); // the picture was lost
    void cursorMoved();      // a cursor or zero level moved: the readout is stale
    void zoomRequested();    // double click

private:
    void mouseMoved(int x, int y);
    void hover(int x, int y);
    void doubleClicked();
    bool keyPressed(const QKeyEvent& key);
    void chooseNextKeyTarget();
    void stepTimeCursor(int32_t samples);
    void stepZeroLevel(int32_t rows);
    // "t0" under the display at column `x` of the zero-time cursor; hidden when it is off the
    // display.
    void placeZeroTimeLabel(int x, bool inside);
    // The background drawn anew, unless it was drawn with paint() as it is now.
    void drawBackground();
    void drawChannelNames(const DisplayPaint& paint);
    void drawRecord(RecordRole role);
    void drawAxes(const DisplayPaint& paint);
    void drawVoltageScale(const DisplayPaint& paint, int32_t channel);
    void drawTimeAxis(const DisplayPaint& paint);
    // Every channel's voltage window at the gain chosen, around its zero level; drawn anew.
    void applyGain();
    void drawCursorLines();

    Experiment& experiment_;
    DisplayModel model_;
    uint64_t layoutSeen_ = 0; // the experiment's layout revision the model follows
    widgets::DisplayCanvas* display_ = nullptr;
    QLabel* startTimeLabel_ = nullptr;
    QLabel* endTimeLabel_ = nullptr;
    QLabel* zeroCursorLabel_ = nullptr;
    QLabel* gainLabel_ = nullptr;
    QComboBox* gain_ = nullptr;
    DisplayLook look_;
    std::optional<DisplayPaint> backgroundPaint_; // what the background was drawn with
    uint64_t backgroundGeneration_ = 0;           // of the display's layers it was drawn on
    KeyTarget keyTarget_ = KeyTarget::Readout;    // chosen with Space on the display
    bool mouseDown_ = false;                      // a button is held down on the display
    bool doubleClicked_ = false;                  // a double click since the last tick
    struct PixelPoint {
        int32_t x = 0;
        int32_t y = 0;
    };
    std::array<PixelPoint, 2> lastPoint_{}; // last pixel plotted live, per channel
};

} // namespace tav::gui
