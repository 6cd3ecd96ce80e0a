// The window without a mouse and for every eye: shortcuts, the sweep and record keys, the
// display's keys, Tab order, accessible names and descriptions, announcements, and the large
// and colour-blind-safe looks, remembered between runs like the window's place.

#include "experiment/experiment_state.h"
#include "gui_harness.h"

#include "dialogs/about_box.h"
#include "dialogs/drug_dialog.h"
#include "dialogs/help_viewer.h"
#include "dialogs/ion_dialog.h"
#include "dialogs/print_dialog.h"
#include "dialogs/zoom_dialog.h"
#include "display/display_math.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <vector>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::dialogs;
using namespace tav::testing;

namespace {

// Sends only a key press, synchronously, with no release. Handlers that act on release need a
// separate release event.
void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// Searches one level down: each menu-bar entry with a menu is scanned for an item whose text
// matches exactly, mnemonic ampersands included. Entries without a menu are skipped, and nullptr
// means no match.
QAction* MenuAction(MainWindow& w, const QString& text) {
    for (QAction* menu : w.menuBar()->actions()) {
        if (menu->menu() == nullptr)
            continue;
        for (QAction* item : menu->menu()->actions())
            if (item->text() == text)
                return item;
    }
    return nullptr;
}

// Reads the name given to assistive tools. An object with no accessible interface yields an empty
// string, which the naming test counts as a failure.
QString AccessibleName(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

// A widget a student works or reads: one that takes focus, or a memo. The menus, and the
// scroll bars and viewports inside a memo or a list, are named by their owners.
bool IsControl(QWidget* widget) {
    // Anything inside a scroll area, a menu, a menu bar or a spin box is left out, since its owner
    // carries the name.
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget())
        if (up->inherits("QAbstractScrollArea") || up->inherits("QMenu") ||
            up->inherits("QMenuBar") || up->inherits("QAbstractSpinBox"))
            return false;
    if (widget->inherits("QMenu") || widget->inherits("QMenuBar"))
        return false;
    // Memos have NoFocus, so they are let in by class instead.
    return widget->focusPolicy() != Qt::NoFocus || widget->inherits("QPlainTextEdit");
}

// A second window in the same run, over the settings the harness's window left.
MainWindow::Options QuietOptions() {
    // The timer is off and the prompts are scripted, so building the window neither starts sweeps
    // nor waits on a dialog. The window reads the settings folder the harness window wrote to.
    MainWindow::Options options;
    options.startTimer = false;
    options.prompts = MakePrompts(std::make_shared<ScriptedPrompts>());
    return options;
}

} // namespace

// Each row pairs an item's exact text with the key it must carry.
TEST(Keyboard, MenuCommandsHaveTheStandardShortcuts) {
    GuiHarness h;
    const struct {
        const char* item;
        QKeySequence key;
    } rows[] = {
        {"&New Experiment", QKeySequence::New},
        {"&Load Experiment...", QKeySequence::Open},
        {"&Save Experiment..", QKeySequence::Save},
        {"&Print...", QKeySequence::Print},
        {"E&xit", QKeySequence::Quit},
        {"&Contents", QKeySequence(Qt::Key_F1)},
        {"&Zoom In", QKeySequence::ZoomIn},
        {"Zoom &Out", QKeySequence::ZoomOut},
    };
    // ASSERT_NE ends the test at the first item not found, so later rows go unchecked until that
    // item exists.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        QAction* action = MenuAction(*h.window, row.item);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), row.key);
    }
}

// A trigger moves the loop to StartSweep, and two ticks bring it to Sweep. There a second trigger
// is ignored, and RunUntilIdle finishes one record.
TEST(Keyboard, SweepKeyAndReturnOnTheButtonStartASweepOnlyWhenNoneRuns) {
    GuiHarness h;
    EXPECT_EQ((&h.action("Do Sweep"))->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ((&h.action("Do Sweep"))->shortcutContext(), Qt::WindowShortcut);
    (&h.action("Do Sweep"))->trigger();
    EXPECT_EQ(h.experiment().loopState(), LoopState::StartSweep);
    h.window->tick();
    h.window->tick();
    ASSERT_EQ(h.experiment().loopState(), LoopState::Sweep);
    (&h.action("Do Sweep"))->trigger(); // a second press while recording does not restart the sweep
    EXPECT_EQ(h.experiment().loopState(), LoopState::Sweep);
    h.RunUntilIdle();
    EXPECT_EQ(h.experiment().NumRecords(), 1);

    // Each of Return, Enter and Space sent to the button must add exactly one record once the run
    // settles.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        const int32_t before = h.experiment().NumRecords();
        PressKey(&h.control<QPushButton>("Do Sweep"), key);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier); // Space clicks on release
        QApplication::sendEvent(&h.control<QPushButton>("Do Sweep"), &release);
        h.RunUntilIdle();
        EXPECT_EQ(h.experiment().NumRecords(), before + 1);
    }
}

// Three sweeps leave the third record current. The rows step Previous to 2 and 1, Previous again
// held at 1, Next to 2, Last to 3, Next held at 3, and First to 1. The record scroll bar follows
// each step.
TEST(Keyboard, PageKeysStepThroughTheRecordsWithinRange) {
    GuiHarness h;
    (&h.action("Previous Record"))->trigger(); // no records: nothing to step to, nothing breaks
    for (int i = 0; i < 3; ++i)
        h.Sweep();
    const struct {
        QAction* key;
        int32_t record;
    } rows[] = {{(&h.action("Previous Record")), 2}, {(&h.action("Previous Record")), 1},
                {(&h.action("Previous Record")), 1}, {(&h.action("Next Record")), 2},
                {(&h.action("Last Record")), 3},     {(&h.action("Next Record")), 3},
                {(&h.action("First Record")), 1}};
    for (const auto& row : rows) {
        row.key->trigger();
        h.RunUntilIdle();
        EXPECT_EQ(WorkHeaderOf(h.experiment()).CurrentRecord, row.record);
        EXPECT_EQ(h.control<QScrollBar>("Record").value(), row.record);
    }
    EXPECT_EQ((&h.action("Previous Record"))->shortcut(), QKeySequence(Qt::Key_PageUp));
    EXPECT_EQ((&h.action("Next Record"))->shortcut(), QKeySequence(Qt::Key_PageDown));
    EXPECT_EQ((&h.action("First Record"))->shortcut(), QKeySequence(Qt::Key_Home));
    EXPECT_EQ((&h.action("Last Record"))->shortcut(), QKeySequence(Qt::Key_End));
}

// The readout cursor moves 1 sample per arrow and 10 with Shift, so Right, Shift+Right and Left
// leave it at index + 1 + 10 − 1 = index + 10.
TEST(Keyboard, DisplayKeysMoveCursorsAndZeroLevelsAndTheReadoutFollows) {
    GuiHarness h;
    h.Sweep();
    const TChannel& ch0 = ChannelsOf(h.experiment())[0];
    const DisplayModel& model = h.part<DisplayController>().model();
    const int32_t index = model.readoutIndex;
    const QString readout = h.control<QPlainTextEdit>("Cursor readout").toPlainText();

    PressKey(&h.display(), Qt::Key_Right);
    EXPECT_EQ(model.readoutIndex, index + 1);
    EXPECT_EQ(h.experiment().loopState(), LoopState::ShowCursor);
    PressKey(&h.display(), Qt::Key_Right, Qt::ShiftModifier);
    PressKey(&h.display(), Qt::Key_Left);
    EXPECT_EQ(model.readoutIndex, index + 10);
    h.RunUntilIdle();
    EXPECT_NE(h.control<QPlainTextEdit>("Cursor readout").toPlainText(), readout);
    // The line was moved, not drawn twice: the grey XOR line stands at the new column only.
    const int column = SampleColumn(MappingOf(model.strips[0]), model.readoutIndex);
    // A pixel near the top of that column must not be white, as it would be if the XOR line had
    // been drawn there twice.
    EXPECT_NE(h.canvas().pixel(column, 5) & 0xFFFFFF, 0xFFFFFFu);

    PressKey(&h.display(), Qt::Key_Space); // the zero-time cursor
    EXPECT_EQ(h.part<DisplayController>().keyTarget(), KeyTarget::ZeroTime);
    // Right now moves the zero-time cursor from 0 to 1 and leaves the readout cursor at index +
    // 10.
    PressKey(&h.display(), Qt::Key_Right);
    EXPECT_EQ(model.zeroTimeIndex, 1);
    EXPECT_EQ(model.readoutIndex, index + 10);

    // Up raises the first channel's ADC zero by one row's worth of counts of its strip.
    const int32_t zero = ch0.ADCZero;
    PressKey(&h.display(), Qt::Key_Up);
    EXPECT_EQ(ch0.ADCZero, zero + CountsPerRow(model.strips[0]));
    // Shift+Left from 1 would reach −9; the cursor stops at 0 instead.
    PressKey(&h.display(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(model.zeroTimeIndex, 0) << "held at the displayed range";
    // Two more presses of Space bring the key target back round to the readout cursor.
    PressKey(&h.display(), Qt::Key_Space);
    PressKey(&h.display(), Qt::Key_Space);
    EXPECT_EQ(h.part<DisplayController>().keyTarget(), KeyTarget::Readout)
        << "one channel: round to the readout cursor";

    // The click starts the sweep and one tick sets it running, so the arrow that follows finds a
    // sweep under way.
    h.control<QPushButton>("Do Sweep")
        .click(); // while a sweep runs the keys leave the cursors alone
    h.window->tick();
    PressKey(&h.display(), Qt::Key_Right);
    EXPECT_EQ(model.readoutIndex, index + 10);
}

TEST(Keyboard, TabVisitsTheInputControlsColumnByColumnAndSkipsTheMemos) {
    GuiHarness h;
    auto& w = *h.window;
    // Both memos must stay out of the Tab chain, which is walked below.
    for (QWidget* memo : {static_cast<QWidget*>(&h.control<QPlainTextEdit>("Cursor readout")),
                          static_cast<QWidget*>(&h.control<QPlainTextEdit>("Drug and ion status"))})
        EXPECT_EQ(memo->focusPolicy(), Qt::NoFocus);
    const std::vector<QWidget*> expected = {&h.control<QPushButton>("Do Sweep"),
                                            &h.control<QSpinBox>("Repeat"),
                                            &h.control<QDoubleSpinBox>("Interval"),
                                            &h.control<QRadioButton>("No Stimulus"),
                                            &h.control<QRadioButton>("Stimulate Nerve"),
                                            &h.control<QRadioButton>("Stimulate Muscle"),
                                            &h.control<QLineEdit>("Amplitude"),
                                            &h.control<QLineEdit>("Duration"),
                                            &h.control<QComboBox>("Gain"),
                                            &h.control<QLineEdit>("Comments"),
                                            &h.control<QLineEdit>("Record ident"),
                                            &h.display(),
                                            &h.control<QScrollBar>("Record"),
                                            &h.control<QLineEdit>("Record number"),
                                            &h.control<QCheckBox>("Display Auto Erase")};
    std::vector<QWidget*> visited;
    // The walk starts at Do Sweep and keeps only widgets of this window that accept Tab. It stops
    // on returning to Do Sweep, or after 40 kept widgets if the chain never closes.
    QWidget* next = &h.control<QPushButton>("Do Sweep");
    do {
        // A spin box's own text box is the spin box's part, not a control of its own.
        const bool spinBoxPart = qobject_cast<QAbstractSpinBox*>(next->parentWidget()) != nullptr;
        // Widgets whose parent is a spin box are dropped, so each spin box counts once.
        if ((next->focusPolicy() & Qt::TabFocus) && next->window() == &w && !spinBoxPart)
            visited.push_back(next);
        next = next->nextInFocusChain();
    } while (next != &h.control<QPushButton>("Do Sweep") && visited.size() < 40);
    EXPECT_EQ(visited, expected);
}

// Tab in a dialog goes row by row, as its controls are read: the controls named, in order.
TEST(Keyboard, TabInTheDialogsFollowsTheirRows) {
    GuiHarness h;
    h.trigger("Ions");
    // Walks the focus chain from the first named control, keeping this dialog's widgets that
    // accept Tab. The result is compared with the controls looked up by name, in order; the 40 cap
    // ends a chain that never returns.
    auto tabOrder = [](QWidget& dialog, const std::vector<QString>& names) {
        SCOPED_TRACE(dialog.windowTitle().toStdString());
        std::vector<QWidget*> expected;
        for (const QString& name : names)
            expected.push_back(&FindControl<QWidget>(dialog, name));
        std::vector<QWidget*> visited;
        QWidget* next = expected.front();
        do {
            if ((next->focusPolicy() & Qt::TabFocus) && next->window() == &dialog)
                visited.push_back(next);
            next = next->nextInFocusChain();
        } while (next != expected.front() && visited.size() < 40);
        EXPECT_EQ(visited, expected);
    };
    tabOrder(h.part<IonDialog>(),
             {"External Na", "Internal Na", "Na reversal potential", "External K", "Internal K",
              "K reversal potential", "External Cl", "Internal Cl", "Cl reversal potential",
              "External Ca", "External Mg", "Reset to Normal", "OK", "Cancel"});
    tabOrder(*h.part<PrintExportCommands>().printDialog(),
             {"Left margin", "Top margin", "Right margin", "Bottom margin", "Line thickness",
              "Methods from the log", "Print", "Cancel"});
    tabOrder(h.part<DrugDialog>(), {"Concentration", "OK", "Cancel"});
}

// Main-window widgets are gathered first, and each dialog's children are added after the triggers
// below.
TEST(ScreenReaders, EveryControlAndMenuItemHasAName) {
    GuiHarness h;
    auto& w = *h.window;
    QList<QWidget*> widgets = w.findChildren<QWidget*>();
    h.trigger("Ions"); // the dialogs made at their first use
    h.trigger("About...");
    for (QWidget* dialog : std::initializer_list<QWidget*>{
             h.part<ViewCommands>().zoomDialog(), (&h.part<IonDialog>()), (&h.part<DrugDialog>()),
             h.part<PrintExportCommands>().printDialog(), (&h.part<AboutBox>()),
             h.part<HelpCommands>().helpViewer()})
        widgets += dialog->findChildren<QWidget*>();
    // Only controls as IsControl defines them are checked; SCOPED_TRACE names the class of any
    // control that fails.
    for (QWidget* widget : widgets) {
        if (!IsControl(widget))
            continue;
        SCOPED_TRACE(widget->metaObject()->className());
        EXPECT_FALSE(AccessibleName(widget).trimmed().isEmpty());
    }
    // Each item of a menu-bar entry with a submenu is checked, and an entry with no menu is
    // checked itself. Only separators may have no text.
    for (QAction* menu : w.menuBar()->actions())
        for (QAction* item : menu->menu() ? menu->menu()->actions() : QList<QAction*>{menu})
            EXPECT_TRUE(item->isSeparator() || !item->text().isEmpty());
}

TEST(ScreenReaders, DisplayDescribesTheRecordAndMemosAnnounceTheirChanges) {
    GuiHarness h;
    // Before any sweep, the display's description begins with No records.
    EXPECT_TRUE(h.display().accessibleDescription().startsWith("No records"));
    h.control<QRadioButton>("Stimulate Muscle").setChecked(true);
    h.control<QLineEdit>("Amplitude").setText("20 nA");
    // Two muscle-stimulated sweeps at 20 nA give record 2 of 2 a peak for the description to
    // report.
    h.Sweep();
    h.Sweep();
    const QString description = h.display().accessibleDescription();
    EXPECT_TRUE(description.startsWith("Record 2 of 2, peak ")) << description.toStdString();
    EXPECT_TRUE(description.contains(" mV at ")) << description.toStdString();
    EXPECT_TRUE(description.contains("cursor")) << description.toStdString();
    // Assistive tools are sent the new readout; it also stays in the memo's description.
    EXPECT_EQ(h.control<QPlainTextEdit>("Cursor readout").accessibleDescription(),
              h.control<QPlainTextEdit>("Cursor readout").toPlainText());
    EXPECT_TRUE(
        h.control<QPlainTextEdit>("Cursor readout").accessibleDescription().startsWith("T= "));
    EXPECT_EQ(h.control<QPlainTextEdit>("Drug and ion status").accessibleDescription(),
              h.control<QPlainTextEdit>("Drug and ion status").toPlainText());

    (&h.action("Previous Record"))->trigger();
    // After stepping back, the description follows the now-current record.
    h.RunUntilIdle();
    EXPECT_TRUE(h.display().accessibleDescription().startsWith("Record 1 of 2"));
}

// Draws the same overlay twice: in a harness with the usual looks, and in one with both looks
// turned on. The pixels of given colours are then counted in each canvas.
TEST(Looks, LargeAndColourBlindSafeDrawingIsChosenAndRemembered) {
    // An action potential overlaid on the selected flat resting record.
    auto overlaid = [](GuiHarness& h) {
        h.Sweep();
        h.control<QRadioButton>("Stimulate Muscle").setChecked(true);
        h.control<QLineEdit>("Amplitude").setText("20 nA");
        h.Sweep();
        h.control<QCheckBox>("Display Auto Erase").setChecked(false);
        h.control<QScrollBar>("Record").setValue(1);
        h.RunUntilIdle();
    };
    // The first harness lives only inside this lambda, so it is gone before the second is made.
    // copy() detaches the image from its canvas before that.
    const QImage usual = [&] {
        GuiHarness h;
        EXPECT_FALSE(h.action("Large Display").isChecked());
        EXPECT_FALSE(h.action("Colour-Blind Safe Colours").isChecked());
        overlaid(h);
        return h.canvas().copy();
    }();
    // More than 50 cyan pixels show that the usual overlay is there to compare against.
    EXPECT_GT(CountPixels(usual, 0x00FFFF), 50);

    GuiHarness h;
    h.action("Colour-Blind Safe Colours").trigger();
    h.action("Large Display").trigger();
    overlaid(h);
    const QImage safe = h.canvas();
    // With the safe colours on, neither cyan nor pure blue remains on the canvas.
    EXPECT_EQ(CountPixels(safe, 0x00FFFF), 0);
    EXPECT_EQ(CountPixels(safe, 0x0000FF), 0);
    EXPECT_GT(CountPixels(safe, 0xBEBEBE), 2 * CountPixels(usual, 0x00FFFF))
        << "light grey overlays, three pixels wide";
    EXPECT_GT(CountPixels(safe, 0x000050), 3 * CountPixels(usual, 0x0000FF) / 2);
    // The threshold 11 * 3 / 2 evaluates to 16 in integer arithmetic.
    EXPECT_GE(h.control<QLabel>("End time").font().pixelSize(), 11 * 3 / 2);

    // A new run starts with both options as they were left.
    MainWindow again(QuietOptions());
    // The second window is made while the harness still lives, and it reads both checked states
    // back from the shared settings.
    for (const QString option : {"Large Display", "Colour-Blind Safe Colours"})
        for (QAction* action : again.findChildren<QAction*>())
            if (action->text() == option) {
                EXPECT_TRUE(action->isChecked()) << option.toStdString();
            }
}

// The geometry is read after events are processed, so any adjustment made on showing is in the
// value compared.
TEST(Looks, TheWindowReturnsToItsLastSizeAndPlace) {
    QRect left;
    {
        GuiHarness h;
        h.window->setGeometry(60, 70, 900, 650);
        QApplication::processEvents();
        left = h.window->geometry();
        // The window is closed before the harness is destroyed; the new window must then come back
        // at the geometry read here.
        h.window->close();
    }
    MainWindow again(QuietOptions());
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.geometry(), left);
}

// The scripted prompt drives the zoom dialog by keyboard. Shift with an arrow resizes the
// selection from its right and bottom edges; a plain arrow moves the whole selection by one.
TEST(Keyboard, MagnificationSelectionMovesAndResizesWithTheArrowKeys) {
    GuiHarness h;
    h.Sweep();
    h.script->onDialog = [&](QDialog& d) {
        auto& z = dynamic_cast<ZoomDialog&>(d);
        // The dialog is shown and events processed first, so the keys act on a laid-out dialog.
        z.show();
        QApplication::processEvents();
        const SelectionRect start = z.selection();
        PressKey(&FindControl<QWidget>(z, "Whole record and selection"), Qt::Key_Left,
                 Qt::ShiftModifier);
        PressKey(&FindControl<QWidget>(z, "Whole record and selection"), Qt::Key_Up,
                 Qt::ShiftModifier);
        const SelectionRect smaller = z.selection();
        // Shift+Left and Shift+Up took one off Right and Bottom only.
        EXPECT_EQ(smaller,
                  (SelectionRect{start.Left, start.Top, start.Right - 1, start.Bottom - 1}));
        PressKey(&FindControl<QWidget>(z, "Whole record and selection"), Qt::Key_Right);
        PressKey(&FindControl<QWidget>(z, "Whole record and selection"), Qt::Key_Down);
        // Right and Down then shifted all four sides by one.
        EXPECT_EQ(z.selection(),
                  (SelectionRect{start.Left + 1, start.Top + 1, start.Right, start.Bottom}));
        PressKey(&FindControl<QWidget>(z, "Whole record and selection"),
                 Qt::Key_Return); // reaches the default button: OK
        // Returns the dialog's own result, which the default button set.
        return z.result();
    };
    // The display's y range must end below 2047 afterwards, not span the whole record.
    h.trigger("Zoom In");
    EXPECT_LT(h.part<DisplayController>().model().strips[0].yMax, 2047.0f)
        << "OK took the moved rectangle";
}
