#pragma once

// "Display Magnification": the whole record of channel 0 in a small picture, with a dotted
// rectangle marking the part the main display shows. The rectangle's corners and edges resize it
// and its inside moves it; OK offers it as the channels' display windows (the time window of
// every channel, the amplitude window of channel 0) through windowsChosen. Cancel offers nothing.
// The picture is kept in an image, so covering and uncovering the dialog loses neither the
// picture nor a selection not yet confirmed; it is drawn afresh from channel 0's window each
// time the dialog is shown and when the picture itself is lost. The picture has the keyboard
// focus when the dialog opens.

#include "display/channel_strip.h"
#include "display/zoom_selection.h"
#include "experiment/experiment.h"

#include <QDialog>

class QKeyEvent;
class QLabel;
class QLayout;

namespace tav::gui::widgets {
class DisplayCanvas;
}

namespace tav::gui {
struct DisplayPaint;
}

namespace tav::gui::dialogs {

class ZoomDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the records of `experiment` and the display's `strips`; both must outlive the dialog.
    ZoomDialog(Experiment& experiment, const ChannelStrips& strips, QWidget* parent = nullptr);

    // Draws the rectangle as a dotted inverting outline; drawing it again removes it.
    void drawSelectionOutline();

    [[nodiscard]] const ChannelStrip& frame() const { return frame_; }
    [[nodiscard]] const SelectionRect& selection() const { return selection_; }
    [[nodiscard]] DragMode dragMode() const { return dragMode_; }

signals:
    // OK: the display's strips with the windows the rectangle marks.
    void windowsChosen(const tav::ChannelStrips& strips);

protected:
    void showEvent(QShowEvent* event) override;

private:
    static constexpr int ChannelShown = 0;

    void makeLabels();
    QLayout* makeButtonRow();
    // Each time the dialog is shown: the frame is taken afresh from channel 0 and the picture
    // drawn again.
    void takeFrame();
    // Draws the record, the zero line and the rectangle of channel 0's present window; an
    // unconfirmed selection is given up.
    void drawPicture();
    // The labels of the whole record's time and of the picture's voltage range.
    void showRange(const DisplayPaint& paint);
    void pressPointer();
    void releasePointer();
    // Hovering chooses the drag mode and the pointer; with the button down, drags.
    void movePointer(int x, int y);
    // The arrow keys move the rectangle a pixel at a time, with Shift its right or bottom edge;
    // other keys (Return for OK) are left to the dialog.
    bool nudgeSelection(const QKeyEvent& key);
    void chooseWindows();

    Experiment& experiment_;
    const ChannelStrips& strips_;
    widgets::DisplayCanvas* pictureCanvas_ = nullptr;
    QLabel* startLabel_ = nullptr;
    QLabel* endLabel_ = nullptr;
    QLabel* lowestLabel_ = nullptr; // the picture's lowest and highest voltage, beside it
    QLabel* highestLabel_ = nullptr;
    ChannelStrip frame_;      // the whole record, in the picture less a border
    SelectionRect selection_; // picture pixels
    DragMode dragMode_ = DragMode::TopLeft;
    bool buttonDown_ = false;
    PixelAnchor anchor_; // last pointer position of a MoveAll drag
};

} // namespace tav::gui::dialogs
