// The display's axes and gain, seen from the window: the View item and its setting, the Gain
// control and its keys, and the magnification dialog's voltage labels.

#include "gui_harness.h"

#include "dialogs/zoom_dialog.h"
#include "display_controller.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSettings>

#include <gtest/gtest.h>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::dialogs;
using namespace tav::testing;

namespace {

// The colour of axis ticks and labels; every pixel count in these tests counts this colour only.
constexpr QRgb AxisGrey = 0x606060;
constexpr double MVPerCount = 0.15 / 2.048;

// Axis-grey pixels in the strip's rightmost `columns` columns, where the voltage scale stands.
int ScalePixels(const QImage& image, int columns = 40) {
    // Copies a strip of the whole height, `columns` wide, from the right edge, and counts its
    // axis-grey pixels there.
    return CountPixels(image.copy(image.width() - columns, 0, columns, image.height()), AxisGrey);
}

// A second window in the same run, over the settings the harness's window left.
MainWindow::Options QuietOptions() {
    // The window starts no timer and takes its prompts from a newly made ScriptedPrompts, so
    // building it waits on no user.
    MainWindow::Options options;
    options.startTimer = false;
    options.prompts = MakePrompts(std::make_shared<ScriptedPrompts>());
    return options;
}

double WindowMV(const ChannelStrip& s) {
    // yMin and yMax are counts and are widened to double before subtracting; at ±20 mV the window
    // is 40 mV, about 546 counts.
    return (double{s.yMax} - s.yMin) * MVPerCount;
}

} // namespace

TEST(DisplayAxes, OnByDefaultOffFromTheViewMenuAndRemembered) {
    {
        GuiHarness h;
        h.Sweep();
        QAction& axes = h.action("Axes");
        EXPECT_TRUE(axes.isCheckable());
        EXPECT_TRUE(axes.isChecked());
        EXPECT_TRUE(axes.text().contains("&")) << "an access key";
        EXPECT_GT(ScalePixels(h.canvas()), 20) << "ticks and labels of the voltage scale";
        // Only the bottom 30 rows are counted, where the time axis stands, apart from the voltage
        // scale on the right.
        const int bottomTicks = CountPixels(
            h.canvas().copy(0, h.canvas().height() - 30, h.canvas().width(), 30), AxisGrey);
        EXPECT_GT(bottomTicks, 40) << "ticks and labels of the time axis";

        // Unchecking must clear every axis-grey pixel from the canvas and store false under
        // display/axes.
        axes.trigger();
        h.RunUntilIdle();
        EXPECT_EQ(CountPixels(h.canvas(), AxisGrey), 0);
        EXPECT_FALSE(QSettings().value("display/axes").toBool());
    }
    // The setting is written directly before the second window is built, so that window's checked
    // state can only come from QSettings.
    QSettings().setValue("display/axes", false);
    MainWindow again(QuietOptions());
    QAction* axes = nullptr;
    // Action texts carry an '&' access key (see the check above), so it is stripped before
    // comparing.
    for (QAction* a : again.findChildren<QAction*>())
        if (QString(a->text()).remove('&') == "Axes")
            axes = a;
    ASSERT_NE(axes, nullptr);
    EXPECT_FALSE(axes->isChecked()) << "the choice comes back at the next start";
}

TEST(DisplayAxes, TheScaleFollowsTheGain) {
    GuiHarness h;
    h.Sweep();
    // A deep copy, so the comparison below sees the canvas as it was before the gain changed.
    const QImage wide = h.canvas().copy();
    h.trigger("Increase Gain");
    h.RunUntilIdle();
    EXPECT_NE(h.canvas().copy(h.canvas().width() - 40, 0, 40, h.canvas().height()),
              wide.copy(wide.width() - 40, 0, 40, wide.height()))
        << "other labels at a higher gain";
}

TEST(DisplayGain, StepsNarrowTheVoltageWindowAroundTheZeroLevel) {
    GuiHarness h;
    h.Sweep();
    auto& gain = h.control<QComboBox>("Gain");
    ASSERT_EQ(gain.count(), 7);
    EXPECT_EQ(gain.currentText(), QString::fromUtf8("\u00B1150 mV"));
    EXPECT_EQ(gain.itemText(6), QString::fromUtf8("\u00B12 mV"));
    const DisplayModel& model = h.part<DisplayController>().model();

    (void)h.experiment().SetZeroLevel(0, 400); // the window centres on the zero level
    // Three steps up from ±150 mV reach ±20 mV, the fourth of the seven entries.
    for (int i = 0; i < 3; ++i)
        h.trigger("Increase Gain");
    EXPECT_EQ(gain.currentText(), QString::fromUtf8("\u00B120 mV"));
    EXPECT_NEAR(WindowMV(model.strips[0]), 40, 0.01);
    // The window's midpoint stays at count 400, the zero level set above.
    EXPECT_NEAR((double{model.strips[0].yMin} + model.strips[0].yMax) / 2, 400, 0.01);
    EXPECT_EQ(h.experiment().loopState(), LoopState::ShowRecord) << "drawn anew";

    // Ten more steps overshoot the list, so the choice must stop at its last entry rather than
    // wrap.
    for (int i = 0; i < 10; ++i)
        h.trigger("Increase Gain");
    EXPECT_EQ(gain.currentText(), QString::fromUtf8("\u00B12 mV")) << "held at the last step";
    h.trigger("Decrease Gain");
    // One step back from ±2 mV is ±5 mV, a 10 mV window.
    EXPECT_NEAR(WindowMV(model.strips[0]), 10, 0.01);

    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand; entry 1 is ±100 mV, a 200 mV window.
    gain.setCurrentIndex(1);
    emit gain.activated(1);
    EXPECT_NEAR(WindowMV(model.strips[0]), 200, 0.01);

    // Zoom Out puts the gain back on its first entry and the strip back on the full count range.
    h.trigger("Zoom Out");
    EXPECT_EQ(gain.currentIndex(), 0);
    EXPECT_EQ(model.strips[0].yMin, -2048);
    EXPECT_EQ(model.strips[0].yMax, 2047);
}

TEST(DisplayGain, ItsKeysClashWithNoOtherCommand) {
    GuiHarness h;
    const QKeySequence up(Qt::CTRL | Qt::Key_Up);
    const QKeySequence down(Qt::CTRL | Qt::Key_Down);
    EXPECT_EQ(h.action("Increase Gain").shortcut(), up);
    EXPECT_EQ(h.action("Decrease Gain").shortcut(), down);
    // Every shortcut of every action is counted, so exactly two users means only the two gain
    // actions hold Ctrl+Up and Ctrl+Down.
    int users = 0;
    for (QAction* a : h.window->findChildren<QAction*>())
        for (const QKeySequence& key : a->shortcuts())
            users += key == up || key == down;
    EXPECT_EQ(users, 2);
}

TEST(ZoomDialog, LabelsItsAxesInMillivoltsAndMilliseconds) {
    GuiHarness h;
    h.Sweep();
    // The dialog is checked from inside the scripted callback; returning Rejected closes it
    // without zooming.
    h.script->onDialog = [&](QDialog& d) {
        auto& z = dynamic_cast<ZoomDialog&>(d);
        // Shown so that its labels have laid-out geometry for the position check below.
        z.show();
        EXPECT_EQ(FindControl<QLabel>(z, "Highest voltage").text(), "150 mV");
        EXPECT_EQ(FindControl<QLabel>(z, "Lowest voltage").text(), "-150 mV");
        // 1024 samples at 10 µs each make 10.24 ms.
        EXPECT_EQ(FindControl<QLabel>(z, "Record end").text(), "10.24 ms");
        EXPECT_LT(FindControl<QLabel>(z, "Highest voltage").geometry().right(),
                  FindControl<QWidget>(z, "Whole record and selection").geometry().left())
            << "beside the picture, not over it";
        return int(QDialog::Rejected);
    };
    h.trigger("Zoom In");
    EXPECT_EQ(h.script->dialogs, 1);
}
