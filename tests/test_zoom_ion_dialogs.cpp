// The magnification dialog (View menu and double click) and the ion concentrations dialog, each
// opened from the window's command and answered through the scripted prompts.

#include "experiment/experiment_state.h"
#include "gui_harness.h"

#include "dialogs/ion_dialog.h"
#include "dialogs/zoom_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

// Texts in failure messages, instead of their bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::dialogs;
using namespace tav::testing;
using tav::gui::widgets::DisplayCanvas;

namespace {

struct Window {
    float xMin, xMax, yMin, yMax;
};

Window WindowOf(const ChannelStrip& c) {
    return {c.xMin, c.xMax, c.yMin, c.yMax};
}

void ExpectWindow(const ChannelStrip& c, const Window& w) {
    EXPECT_EQ(c.xMin, w.xMin);
    EXPECT_EQ(c.xMax, w.xMax);
    EXPECT_EQ(c.yMin, w.yMin);
    EXPECT_EQ(c.yMax, w.yMax);
}

DisplayCanvas& Picture(ZoomDialog& z) {
    return FindControl<DisplayCanvas>(z, "Whole record and selection");
}

// The pointer hovers at `x`, `y` over the dialog's picture (which picks the drag mode), or, with
// the button down, drags there.
void MovePointer(ZoomDialog& z, int x, int y) {
    emit Picture(z).mouseMoved(x, y);
}

// Hovers at `from` (which picks the drag mode), presses, moves to `to` and releases.
void Drag(ZoomDialog& z, QPoint from, QPoint to) {
    MovePointer(z, from.x(), from.y());
    emit Picture(z).mousePressed();
    MovePointer(z, to.x(), to.y());
    emit Picture(z).mouseReleased();
}

bool RowIsWhite(const QImage& image, int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
            return false;
    return true;
}

// Presses Enter in an edit box as the keyboard would.
void PressEnter(QLineEdit* box) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(box, &press);
}

} // namespace

TEST(ZoomDialog, ShowsTheWholeRecordWithTheDisplayedWindowMarked) {
    GuiHarness h;
    h.Sweep();
    const Window before = WindowOf(h.part<DisplayController>().model().strips[0]);
    h.script->onDialog = [&](QDialog& d) {
        auto& z = dynamic_cast<ZoomDialog&>(d);
        z.show();
        EXPECT_EQ(z.windowTitle(), "Display Magnification");
        // The labels give the whole record: 1024 samples of 10 us.
        EXPECT_EQ(FindControl<QLabel>(z, "Record start").text(), "    0 ms");
        EXPECT_EQ(FindControl<QLabel>(z, "Record end").text(), "10.24 ms");
        // After Zoom Out the rectangle is the frame less the last sample's fraction of a pixel.
        EXPECT_EQ(z.selection(), (SelectionRect{5, 3, 275, 166}));

        const QImage picture = Picture(z).image();
        int blue = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                blue += (picture.pixel(x, y) & 0xFFFFFF) == 0x0000FF;
        EXPECT_GT(blue, 271); // the trace crosses the whole frame in channel 0's colour
        // The rectangle is an inverting dotted outline: drawn again, it is gone.
        EXPECT_FALSE(RowIsWhite(picture, 3, 20, 260));
        z.drawSelectionOutline();
        EXPECT_TRUE(RowIsWhite(Picture(z).image(), 3, 20, 260));
        z.drawSelectionOutline();
        return int(QDialog::Rejected);
    };
    h.trigger("Zoom In");
    EXPECT_EQ(h.script->dialogs, 1);
    ExpectWindow(h.part<DisplayController>().model().strips[0], before);
    // Closing without a new selection still redraws.
    EXPECT_EQ(h.experiment().loopState(), LoopState::ShowRecord);
    EXPECT_TRUE(h.experiment().RedrawDue());
    EXPECT_EQ(h.part<DisplayController>().model().cursorMode, CursorMode::cmNone);
}

TEST(ZoomDialog, OkTurnsTheDraggedRectangleIntoTheWindows) {
    GuiHarness h;
    h.Sweep();
    h.script->onDialog = [&](QDialog& d) {
        auto& z = dynamic_cast<ZoomDialog&>(d);
        z.show();
        // The bottom-left corner dragged up and right: the top edge stays.
        MovePointer(z, 6, 165);
        EXPECT_EQ(Picture(z).cursor().shape(), Qt::SizeBDiagCursor);
        Drag(z, {6, 165}, {72, 85});
        EXPECT_EQ(z.selection(), (SelectionRect{72, 3, 275, 85}));
        // The top edge down to 40; then the right edge cannot come within 10 pixels of the left.
        Drag(z, {150, 4}, {150, 40});
        Drag(z, {274, 60}, {80, 60});
        EXPECT_EQ(z.selection(), (SelectionRect{72, 40, 275, 85}));
        // A move against the right border stops there with the size unchanged.
        MovePointer(z, 150, 60);
        EXPECT_EQ(Picture(z).cursor().shape(), Qt::SizeAllCursor);
        Drag(z, {150, 60}, {190, 60});
        EXPECT_EQ(z.selection(), (SelectionRect{73, 40, 276, 85}));
        FindControl<QPushButton>(z, "OK").click();
        return z.result();
    };
    h.trigger("Zoom In");

    // 1024 samples over 271 pixels from pixel 5; 4095 counts over 163 pixels up from pixel 166.
    const ChannelStrip& c0 = h.part<DisplayController>().model().strips[0];
    EXPECT_NEAR(c0.xMin, 68 * 1024.0 / 271, 1e-3);
    EXPECT_NEAR(c0.xMax, 1024, 1e-3);
    EXPECT_NEAR(c0.yMin, 81 * 4095.0 / 163 - 2048, 1e-2);
    EXPECT_NEAR(c0.yMax, 126 * 4095.0 / 163 - 2048, 1e-2);

    // The redraw that follows shows the new time range.
    h.RunUntilIdle();
    EXPECT_EQ(h.control<QLabel>("Start time").text(), "2.569 ms");

    h.trigger("Zoom Out");
    ExpectWindow(h.part<DisplayController>().model().strips[0], {0, 1023, -2048, 2047});
    EXPECT_EQ(h.experiment().loopState(), LoopState::ShowRecord);
    h.RunUntilIdle();
    EXPECT_EQ(h.control<QLabel>("Start time").text(), "    0 ms");
}

TEST(ZoomDialog, CancelAfterADragChangesNothing) {
    GuiHarness h; // no record yet: the sampling interval is 0
    const Window before = WindowOf(h.part<DisplayController>().model().strips[0]);
    h.script->onDialog = [&](QDialog& d) {
        auto& z = dynamic_cast<ZoomDialog&>(d);
        z.show();
        EXPECT_EQ(FindControl<QLabel>(z, "Record end").text(), "    0 ms");
        Drag(z, {274, 100}, {120, 100});
        EXPECT_EQ(z.selection().Right, 120);
        FindControl<QPushButton>(z, "Cancel").click();
        return z.result();
    };
    h.trigger("Zoom In");
    EXPECT_EQ(h.script->dialogs, 1);
    ExpectWindow(h.part<DisplayController>().model().strips[0], before);
}

TEST(ZoomDialog, DoubleClickOnTheDisplayOpensIt) {
    GuiHarness h;
    DisplayController& display = h.part<DisplayController>();
    emit h.display().mousePressed();
    bool opened = false;
    h.script->onDialog = [&](QDialog& d) {
        opened = dynamic_cast<ZoomDialog*>(&d) != nullptr;
        return int(QDialog::Rejected);
    };
    emit h.display().doubleClicked();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(display.dragging());
    EXPECT_EQ(h.experiment().loopState(), LoopState::ShowRecord);
    // The press that the double click's second click brings after the dialog starts no drag.
    emit h.display().mousePressed();
    h.window->tick();
    EXPECT_FALSE(display.dragging());
}

TEST(ZoomDialog, OpensCentredOnTheScreen) {
    GuiHarness h;
    h.window->move(0, 0); // away from the middle, so centring over the window would show
    ZoomDialog& dialog = *h.part<ViewCommands>().zoomDialog();
    dialog.show();
    QApplication::processEvents();
    const QRect screen = dialog.screen()->availableGeometry();
    EXPECT_LE((dialog.frameGeometry().center() - screen.center()).manhattanLength(), 1);
    dialog.hide();
}

TEST(IonDialog, ShowsConcentrationsAndNernstPotentials) {
    GuiHarness h;
    auto check = [&](const char* clIn, const char* clRev) {
        h.script->onDialog = [&](QDialog& d) {
            auto& ions = dynamic_cast<IonDialog&>(d);
            ions.show();
            EXPECT_EQ(ions.windowTitle(), "Set Ion Concentrations");
            EXPECT_EQ(FindControl<QLineEdit>(ions, "External Na").text(), " 145.0 mM");
            EXPECT_EQ(FindControl<QLineEdit>(ions, "Internal Na").text(), " 12.0 mM");
            EXPECT_EQ(FindControl<QLineEdit>(ions, "Na reversal potential").text(), " 63.0 mV ");
            EXPECT_EQ(FindControl<QLineEdit>(ions, "External K").text(), " 5.0 mM");
            EXPECT_EQ(FindControl<QLineEdit>(ions, "Internal K").text(), " 140.0 mM");
            EXPECT_EQ(FindControl<QLineEdit>(ions, "K reversal potential").text(), " -84.2 mV ");
            EXPECT_EQ(FindControl<QLineEdit>(ions, "External Cl").text(), " 110.0 mM");
            EXPECT_EQ(FindControl<QLineEdit>(ions, "Internal Cl").text(), clIn);
            EXPECT_EQ(FindControl<QLineEdit>(ions, "Cl reversal potential").text(), clRev);
            EXPECT_EQ(FindControl<QLineEdit>(ions, "External Ca").text(), " 2.0 mM");
            EXPECT_EQ(FindControl<QLineEdit>(ions, "External Mg").text(), " 1.0 mM");
            FindControl<QPushButton>(ions, "Cancel").click();
            return ions.result();
        };
        h.trigger("Ions");
    };
    check(" 4.0 mM", " -83.7 mV ");
    // A sweep sets the chloride inside to 110 x 5 / 140 mM; the box's one decimal is what counts.
    h.Sweep();
    check(" 3.9 mM", " -84.4 mV ");
    EXPECT_EQ(h.script->dialogs, 2);
}

TEST(IonDialog, EnterRecomputesWithoutClosingOrStoring) {
    GuiHarness h;
    struct Row {
        const char* name;
        const char* typed;
        const char* shown;
        const char* potential;
    } rows[] = {
        {"number", "20", " 20.0 mM", " -49.2 mV "},
        {"with its unit", "0.1 mM", " 0.1 mM", " -183.0 mV "},
        {"another unit is left for OK to refuse", "0.1 M", "0.1 M", IonDialog::NoPotential},
        {"so is text without a number", "abc", "abc", IonDialog::NoPotential},
        {"zero has no potential", "0", " 0.0 mM", IonDialog::NoPotential},
        {"a negative one is left for OK to refuse", "-5", "-5", IonDialog::NoPotential},
    };
    h.script->onDialog = [&](QDialog& d) {
        auto& ions = dynamic_cast<IonDialog&>(d);
        ions.show();
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            FindControl<QLineEdit>(ions, "External K").setText(row.typed);
            PressEnter(&FindControl<QLineEdit>(ions, "External K"));
            EXPECT_TRUE(ions.isVisible());
            EXPECT_EQ(FindControl<QLineEdit>(ions, "External K").text(), row.shown);
            EXPECT_EQ(FindControl<QLineEdit>(ions, "K reversal potential").text(), row.potential);
        }
        // A box without a potential still recovers once the value is readable again.
        FindControl<QLineEdit>(ions, "External Cl").setText("0");
        PressEnter(&FindControl<QLineEdit>(ions, "External Cl"));
        EXPECT_EQ(FindControl<QLineEdit>(ions, "Cl reversal potential").text(),
                  IonDialog::NoPotential);
        FindControl<QLineEdit>(ions, "External Cl").setText("110");
        PressEnter(&FindControl<QLineEdit>(ions, "External Cl"));
        EXPECT_EQ(FindControl<QLineEdit>(ions, "Cl reversal potential").text(), " -83.7 mV ");
        EXPECT_EQ(ions.result(), 0); // not closed by any Enter
        FindControl<QPushButton>(ions, "Cancel").click();
        return ions.result();
    };
    h.trigger("Ions");
    EXPECT_EQ(ModelOf(h.experiment()).K.Cout, 5.0f);
    EXPECT_EQ(ModelOf(h.experiment()).Cl.Cout, 110.0f);
}

TEST(IonDialog, OkStoresTheExternalTextsAndResetOutlastsCancel) {
    GuiHarness h;
    h.script->onDialog = [&](QDialog& d) {
        auto& ions = dynamic_cast<IonDialog&>(d);
        ions.show();
        FindControl<QLineEdit>(ions, "External K").setText("20 mM"); // no Enter
        FindControl<QLineEdit>(ions, "External Ca").setText(" 4");
        FindControl<QLineEdit>(ions, "External Mg").setText("nothing");
        FindControl<QLineEdit>(ions, "Internal Na").setText("50"); // the inside is never read back
        FindControl<QPushButton>(ions, "OK").click();
        EXPECT_TRUE(ions.isVisible()) << "text that is no concentration is refused";
        FindControl<QLineEdit>(ions, "External Mg").setText(""); // a blank box keeps its ion
        FindControl<QPushButton>(ions, "OK").click();
        return ions.result();
    };
    h.trigger("Ions");
    ASSERT_EQ(h.script->warnings.size(), 1u);
    EXPECT_TRUE(h.script->warnings[0].startsWith("External Mg: \"nothing\""))
        << h.script->warnings[0].toStdString();
    const TModelParameters& m = ModelOf(h.experiment());
    EXPECT_EQ(m.K.Cout, 20.0f);
    EXPECT_EQ(m.Ca.Cout, 4.0f);
    EXPECT_EQ(m.Mg.Cout, 1.0f);
    EXPECT_EQ(m.Na.Cin, 12.0f);
    EXPECT_TRUE(
        h.control<QPlainTextEdit>("Drug and ion status").toPlainText().contains("[K]= 20.0 mM"));

    h.script->onDialog = [&](QDialog& d) {
        auto& ions = dynamic_cast<IonDialog&>(d);
        ions.show();
        EXPECT_EQ(FindControl<QLineEdit>(ions, "External K").text(), " 20.0 mM");
        FindControl<QPushButton>(ions, "Reset to Normal").click();
        EXPECT_EQ(FindControl<QLineEdit>(ions, "External K").text(), " 5.0 mM");
        EXPECT_EQ(FindControl<QLineEdit>(ions, "K reversal potential").text(), " -84.2 mV ");
        FindControl<QPushButton>(ions, "Cancel").click();
        return ions.result();
    };
    h.trigger("Ions");
    const TModelParameters& normal = NormalModelOf(h.experiment());
    for (auto ion : {&TModelParameters::Na, &TModelParameters::K, &TModelParameters::Cl,
                     &TModelParameters::Ca, &TModelParameters::Mg}) {
        EXPECT_EQ((m.*ion).Cout, (normal.*ion).Cout);
        EXPECT_EQ((m.*ion).Cin, (normal.*ion).Cin);
    }
    EXPECT_EQ(h.control<QPlainTextEdit>("Drug and ion status").toPlainText(), "");
}

TEST(IonDialog, OkChangesOnlyTheIonsTheStudentChanged) {
    GuiHarness h;
    h.experiment().SetIons(std::vector<TypedIon>{{Ion::Ca, "0.25"}, {Ion::Mg, "1.25"}});
    const size_t logged = h.experiment().Log().Entries().size();
    h.script->onDialog = [&](QDialog& d) {
        auto& ions = dynamic_cast<IonDialog&>(d);
        ions.show();
        EXPECT_EQ(FindControl<QLineEdit>(ions, "External Ca").text(),
                  " 0.25 mM"); // one decimal would change the bath
        EXPECT_EQ(FindControl<QLineEdit>(ions, "External Mg").text(), " 1.25 mM");
        FindControl<QLineEdit>(ions, "External Na").setText("150");
        PressEnter(&FindControl<QLineEdit>(ions, "External Na"));
        FindControl<QPushButton>(ions, "OK").click();
        return ions.result();
    };
    h.trigger("Ions");
    const TModelParameters& m = ModelOf(h.experiment());
    EXPECT_EQ(m.Na.Cout, 150.0f);
    EXPECT_EQ(m.Ca.Cout, 0.25f);
    EXPECT_EQ(m.Mg.Cout, 1.25f);
    const auto& entries = h.experiment().Log().Entries();
    ASSERT_EQ(entries.size(), logged + 1);
    EXPECT_EQ(entries.back().text, "external Na 150 mM");
}

TEST(IonDialog, TheNextSweepFollowsTheNewPotassium) {
    // Two fresh programs draw the same random numbers; only the potassium differs.
    GuiHarness normal;
    GuiHarness raised;
    raised.script->onDialog = [&](QDialog& d) {
        auto& ions = dynamic_cast<IonDialog&>(d);
        ions.show();
        FindControl<QLineEdit>(ions, "External K").setText("20");
        FindControl<QPushButton>(ions, "OK").click();
        return ions.result();
    };
    raised.trigger("Ions");
    normal.Sweep();
    raised.Sweep();
    auto mean = [](GuiHarness& h) {
        const auto& s = h.experiment().SampleBuffer();
        return std::accumulate(s.begin(), s.begin() + 1024, 0.0) / 1024;
    };
    // About -84 mV against about -49 mV at rest: some 35 mV, 470 counts of 0.15/2.048 mV.
    EXPECT_GT(mean(raised) - mean(normal), 300);
}
