#pragma once

// "Display Magnification": the whole record of channel 0 in a small picture, with a dotted
// rectangle marking the part the main display shows. The rectangle's corners and edges resize it
// and its inside moves it; OK turns it back into the channels' display windows (the time window
// of every channel, the amplitude window of channel 0). Cancel changes nothing.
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
class QPushButton;

namespace tav::gui::widgets {
class DisplayCanvas;
}

namespace tav::gui::dialogs {

class ZoomDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the records of `experiment` and reads and, on OK, writes the display's `strips`;
    // both must outlive the dialog.
    ZoomDialog(Experiment& experiment, ChannelStrips& strips, QWidget* parent = nullptr);

    // Each time the dialog is shown: the frame is taken afresh from channel 0 and the picture
    // drawn again.
    void takeFrame();
    // Draws the record, the zero line and the rectangle of channel 0's present window; an
    // unconfirmed selection is given up.
    void drawPicture();
    void mousePressed();
    void mouseReleased();
    // Hovering chooses the drag mode and the pointer; with the button down, drags.
    void mouseMoved(int x, int y);
    void bOKClick();
    // The arrow keys move the rectangle a pixel at a time, with Shift its right or bottom edge;
    // other keys (Return for OK) are left to the dialog.
    bool keyPressed(const QKeyEvent& key);

    // Draws the rectangle as a dotted inverting outline; drawing it again removes it.
    void DrawSelection();

    [[nodiscard]] const ChannelStrip& frame() const { return Frame; }
    [[nodiscard]] const SelectionRect& selection() const { return Selection; }
    [[nodiscard]] DragMode dragMode() const { return MoveMode; }

    widgets::DisplayCanvas* display = nullptr;
    QLabel* lbTMin = nullptr;
    QLabel* lbTMax = nullptr;
    QLabel* lbVMin = nullptr; // the picture's lowest and highest voltage, beside it
    QLabel* lbVMax = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    static constexpr int ChannelShown = 0;

    Experiment& experiment_;
    ChannelStrips& strips_;
    ChannelStrip Frame;      // the whole record, in the picture less a border
    SelectionRect Selection; // picture pixels
    DragMode MoveMode = DragMode::TopLeft;
    bool ButtonDown = false;
    PixelAnchor Anchor; // last pointer position of a MoveAll drag
};

} // namespace tav::gui::dialogs
