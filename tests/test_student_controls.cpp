// The controls a student works the rig with, from the window: concentrations typed with their
// units, repeated sweeps, the keyboard on the display and the menus, and the folder the file
// dialogs open in.

#include "experiment/experiment_state.h"
#include "gui_harness.h"

#include "dialogs/drug_dialog.h"
#include "dialogs/ion_dialog.h"
#include "record_bar.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::dialogs;
using namespace tav::testing;

namespace {

// The drug and ion status memo, whose exact text several tests compare.
QString Memo(GuiHarness& h) {
    return h.control<QPlainTextEdit>("Drug and ion status").toPlainText();
}

// The drug dialog answered once with `typed` and OK; every later showing is cancelled.
void TypeDrugOnce(GuiHarness& h, const QString& typed) {
    // The dialog count is reset so that the first showing gets `typed` and OK. Later showings are
    // cancelled, such as the dialog brought back after a refusal, so the retry ends.
    h.script->dialogs = 0;
    h.script->onDialog = [&h, typed](QDialog&) {
        if (h.script->dialogs > 1)
            return int(QDialog::Rejected);
        // The dialog is reached through the harness rather than through the handler's argument.
        FindControl<QLineEdit>(h.part<DrugDialog>(), "Concentration").setText(typed);
        return int(QDialog::Accepted);
    };
}

// The button reads "Do Sweep" or "Stop".
QAbstractButton& SweepButton(GuiHarness& h) {
    // The record bar's sweep button. Its text tells a running train from an idle one.
    return *qobject_cast<QAbstractButton*>(h.part<RecordBar>().sweepButton());
}

QString RecordGroupTitle(GuiHarness& h) {
    // The sweep button's parent group box. Its title shows train progress, e.g. " Sweep 2 of 3 ",
    // and reads "Record" when idle.
    return qobject_cast<QGroupBox*>(h.part<RecordBar>().sweepButton()->parentWidget())->title();
}

// Ticks until `done` or `limit` ticks, the seconds clock standing still.
void TickUntil(GuiHarness& h, const std::function<bool()>& done, int limit = 400) {
    // The loop stops after the tick that makes done() true, or after `limit` ticks even if it
    // never becomes true; the callers' later checks catch that case. Only the test moves time.
    for (int i = 0; i < limit && !done(); ++i)
        h.window->tick();
}

void Click(QWidget& widget) {
    // Presses and releases the left button at the widget's centre. The events go straight to the
    // widget, so no real mouse or window placement is needed.
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

} // namespace

TEST(Concentrations, DrugsAreTypedWithTheirUnitsAndAskedAboutWhenImplausible) {
    const struct {
        const char* name;
        const char* typed;
        std::deque<bool> answers; // to the question about an implausible value
        // The counts of questions and warnings this row must produce.
        size_t questions;
        size_t warnings;
        float applied; // mol/l of tubocurarine afterwards
    } rows[] = {
        {"micromolar, never molar", "2 uM", {}, 0, 0, 2e-6f},
        {"the micro sign", "3 \u00B5M", {}, 0, 0, 3e-6f},
        {"nanomolar", "150 nM", {}, 0, 0, 1.5e-7f},
        {"a bare number stays molar", "4e-7", {}, 0, 0, 4e-7f},
        {"10 mM asks, and No keeps the concentration", "10 mM", {false}, 1, 0, 0},
        {"10 mM asks, and Yes applies it", "10 mM", {true}, 1, 0, 1e-2f},
        {"a negative value is refused", "-1 nM", {}, 0, 1, 0},
        {"an unknown unit is refused", "2 xM", {}, 0, 1, 0},
        {"text without a number is refused", "plenty", {}, 0, 1, 0},
    };
    // A fresh harness per row keeps questions, warnings and concentrations from leaking between
    // rows.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GuiHarness h;
        // Queued yes/no answers. Each "10 mM" row takes one: No leaves Tub at 0, and Yes applies
        // 1e-2 mol/l.
        h.script->answers = row.answers;
        TypeDrugOnce(h, row.typed);
        h.trigger("Tubocurarine");
        EXPECT_EQ(h.script->questions.size(), row.questions);
        ASSERT_EQ(h.script->warnings.size(), row.warnings);
        EXPECT_FLOAT_EQ(h.experiment().DrugConcentration(Drug::Tub), row.applied);
        // A refusal or a No brings the dialog back, and TypeDrugOnce cancels that second showing,
        // so exactly two dialogs are counted.
        if (row.questions + row.warnings > 0 && row.applied == 0) {
            EXPECT_EQ(h.script->dialogs, 2) << "the dialog comes back with what was typed";
        }
        if (row.warnings > 0) {
            // The warning quotes the rejected text as typed, e.g. "2 xM".
            EXPECT_TRUE(h.script->warnings[0].contains(row.typed))
                << h.script->warnings[0].toStdString();
        }
    }
}

TEST(Concentrations, IonsAreInMillimolarInTheDialogAndTheMemo) {
    GuiHarness h;
    int oks = 0;
    // The handler clicks OK three times itself. The dialog is still visible after each of the
    // first two clicks, so oks stays 0.
    h.script->onDialog = [&](QDialog& d) {
        auto& ions = dynamic_cast<IonDialog&>(d);
        ions.show();
        FindControl<QLineEdit>(ions, "External Ca")
            .setText("2 M"); // molar: refused, the dialog stays open
        FindControl<QPushButton>(ions, "OK").click();
        oks += ions.isVisible() ? 0 : 1;
        FindControl<QLineEdit>(ions, "External Ca").setText("0.5 mM");
        FindControl<QLineEdit>(ions, "External Na")
            .setText("600"); // asked about; No keeps the dialog open
        FindControl<QPushButton>(ions, "OK").click();
        oks += ions.isVisible() ? 0 : 1;
        FindControl<QLineEdit>(ions, "External Na").setText("145");
        FindControl<QPushButton>(ions, "OK").click();
        return ions.result();
    };
    // One No answer, used by the question about 600 for External Na.
    h.script->answers = {false};
    h.trigger("Ions");
    EXPECT_EQ(oks, 0);
    ASSERT_EQ(h.script->warnings.size(), 1u);
    EXPECT_TRUE(h.script->warnings[0].contains("mM")) << h.script->warnings[0].toStdString();
    ASSERT_EQ(h.script->questions.size(), 1u);
    EXPECT_TRUE(h.script->questions[0].contains("External Na"));
    // Only the last accepted values reach the model: Ca 0.5 and Na 145, both millimolar.
    EXPECT_EQ(ModelOf(h.experiment()).Ca.Cout, 0.5f);
    EXPECT_EQ(ModelOf(h.experiment()).Na.Cout, 145.0f);
    EXPECT_EQ(Memo(h), "[Ca]= 0.5 mM");
}

TEST(Concentrations, EnterLeavesAnUnreadableIonTextForOkToRefuse) {
    GuiHarness h;
    h.script->onDialog = [&](QDialog& d) {
        auto& ions = dynamic_cast<IonDialog&>(d);
        ions.show();
        FindControl<QLineEdit>(ions, "External K").setText("7 uM");
        // Return in the field must neither rewrite "7 uM" nor compute a K reversal potential from
        // it. That field keeps IonDialog::NoPotential.
        PressKey(*&FindControl<QLineEdit>(ions, "External K"), Qt::Key_Return);
        EXPECT_EQ(FindControl<QLineEdit>(ions, "External K").text(), "7 uM");
        EXPECT_EQ(FindControl<QLineEdit>(ions, "K reversal potential").text(),
                  IonDialog::NoPotential);
        FindControl<QPushButton>(ions, "Cancel").click();
        return ions.result();
    };
    h.trigger("Ions");
    // Cancel leaves external K at 5.0.
    EXPECT_EQ(ModelOf(h.experiment()).K.Cout, 5.0f);
}

TEST(RepeatedSweeps, DoSweepMakesTheCountAndTellsHowFarItIs) {
    GuiHarness h;
    double now = 100;
    // A fake seconds clock. The interval between sweeps is measured only by this value, so ticks
    // alone never start the next sweep.
    h.experiment().setSecondsClock([&now] { return now; });
    h.control<QSpinBox>("Repeat").setValue(3);
    h.control<QDoubleSpinBox>("Interval").setValue(2.0);
    // Repeat accepts 1 to 500 sweeps.
    EXPECT_EQ(h.control<QSpinBox>("Repeat").maximum(), 500);
    EXPECT_EQ(h.control<QSpinBox>("Repeat").minimum(), 1);

    h.trigger("Do Sweep"); // F5
    h.window->tick();
    EXPECT_EQ(SweepButton(h).text(), "Stop");
    EXPECT_TRUE(SweepButton(h).isEnabled()) << "the button stops the sweeps";
    // The titles are padded with one space on each side.
    EXPECT_EQ(RecordGroupTitle(h), " Sweep 1 of 3 ");

    TickUntil(h, [&] {
        return h.experiment().NumRecords() == 1 && h.experiment().loopState() == LoopState::Idle;
    });
    // Twenty more ticks with the clock still at 100 must not start sweep 2, because the 2 s
    // interval has not passed.
    for (int i = 0; i < 20; ++i)
        h.window->tick();
    EXPECT_EQ(h.experiment().loopState(), LoopState::Idle) << "the next sweep waits its interval";
    EXPECT_EQ(RecordGroupTitle(h), " Sweep 2 of 3 ");

    // Advancing by exactly the 2 s interval is enough for the next sweep to start.
    now += 2.0;
    TickUntil(h, [&] { return h.experiment().NumRecords() == 2; });
    now += 2.0;
    TickUntil(h, [&] { return h.experiment().NumRecords() == 3; });
    h.RunUntilIdle();
    // With more time and ticks after the third sweep, no record is added. The train of 3 has ended
    // and the title reads "Record" again.
    now += 10.0;
    for (int i = 0; i < 20; ++i)
        h.window->tick();
    EXPECT_EQ(h.experiment().NumRecords(), 3);
    EXPECT_EQ(SweepButton(h).text(), "Do Sweep");
    EXPECT_EQ(RecordGroupTitle(h), "Record");
}

TEST(RepeatedSweeps, StopLetsTheSweepUnderWayFinish) {
    for (const QString stop : {"the button", "Esc"}) {
        SCOPED_TRACE(stop.toStdString());
        GuiHarness h;
        // With a clock fixed at 0 and an interval of 0, sweeps follow each other without time
        // moving.
        h.experiment().setSecondsClock([] { return 0.0; });
        h.control<QSpinBox>("Repeat").setValue(50);
        h.control<QDoubleSpinBox>("Interval").setValue(0);
        SweepButton(h).click();
        h.window->tick();
        h.window->tick();
        // Two ticks bring the loop into Sweep, so the stop arrives mid-sweep.
        ASSERT_EQ(h.experiment().loopState(), LoopState::Sweep);
        if (stop == "Esc") {
            // The Stop Sweeps command carries Esc as its shortcut, and triggering it stands for
            // the key.
            EXPECT_EQ(h.action("Stop Sweeps").shortcut(), QKeySequence(Qt::Key_Escape));
            h.trigger("Stop Sweeps");
        } else {
            SweepButton(h).click();
        }
        h.RunUntilIdle();
        for (int i = 0; i < 20; ++i)
            h.window->tick();
        // Of the 50 requested sweeps, only the one under way is stored.
        EXPECT_EQ(h.experiment().NumRecords(), 1) << "the sweep under way is kept";
        EXPECT_EQ(SweepButton(h).text(), "Do Sweep");
    }
}

TEST(RepeatedSweeps, ADialogHoldsTheTrainAndABrokenSweepIsMadeAgain) {
    GuiHarness h;
    h.experiment().setSecondsClock([] { return 0.0; });
    h.control<QSpinBox>("Repeat").setValue(2);
    h.control<QDoubleSpinBox>("Interval").setValue(0);
    SweepButton(h).click();
    h.window->tick();
    h.window->tick();
    h.trigger("Tubocurarine"); // the dialog breaks the sweep off; cancelled
    // Two records mean the sweep broken off by the dialog was made again rather than counted as
    // done.
    TickUntil(h, [&] { return h.experiment().NumRecords() == 2; });
    h.RunUntilIdle();
    EXPECT_EQ(h.experiment().NumRecords(), 2);
    // The train of 2 is over once both sweeps are stored.
    EXPECT_FALSE(h.experiment().sweepTrain().running());
}

TEST(Keyboard, AClickGivesTheDisplayTheArrowKeysAndTheCursorGroupNamesTheLine) {
    GuiHarness h;
    h.control<QRadioButton>("Stimulate Nerve").setChecked(true);
    h.Sweep();
    // Focus starts in Comments, so the click must move it to the display.
    h.control<QLineEdit>("Comments").setFocus();
    h.window->tick();
    auto& cursorGroup = *h.control<QPlainTextEdit>("Cursor readout").parentWidget();
    EXPECT_EQ(qobject_cast<QGroupBox*>(&cursorGroup)->title(), " Cursor ");

    Click(h.display());
    h.RunUntilIdle();
    h.window->tick();
    // The click gives the display keyboard focus, and the group title switches to name what the
    // arrows move.
    EXPECT_EQ(h.window->focusWidget(), &h.display());
    EXPECT_EQ(qobject_cast<QGroupBox*>(&cursorGroup)->title(), " Arrows: readout ");
    // Space cycles the arrow target from readout to t0 to zero.
    PressKey(h.display(), Qt::Key_Space);
    h.window->tick();
    EXPECT_EQ(qobject_cast<QGroupBox*>(&cursorGroup)->title(), " Arrows: t0 ");
    PressKey(h.display(), Qt::Key_Space);
    h.window->tick();
    EXPECT_EQ(qobject_cast<QGroupBox*>(&cursorGroup)->title(), " Arrows: zero ");
}

TEST(Keyboard, TheScrollBarsArrowsStepThroughTheRecords) {
    GuiHarness h;
    for (int n = 0; n < 3; ++n)
        h.Sweep();
    // After three sweeps the current record is 3. Left on the record scroll bar steps to 2, and
    // Right returns to 3.
    auto& bar = h.control<QScrollBar>("Record");
    PressKey(bar, Qt::Key_Left);
    h.RunUntilIdle();
    EXPECT_EQ(WorkHeaderOf(h.experiment()).CurrentRecord, 2);
    PressKey(bar, Qt::Key_Right);
    h.RunUntilIdle();
    EXPECT_EQ(WorkHeaderOf(h.experiment()).CurrentRecord, 3);
}

TEST(Keyboard, EveryMenuAndItemHasItsOwnAccessKey) {
    GuiHarness h;
    auto accessKey = [](const QString& text) {
        // Takes the upper-cased character after the first '&', or a null QChar when there is no
        // '&' or it ends the text.
        const qsizetype at = text.indexOf('&');
        return at < 0 || at + 1 >= text.size() ? QChar() : text[at + 1].toUpper();
    };
    std::set<QChar> titles;
    // Menu titles must each have a key, with no two alike. Within each menu, separators are
    // skipped and items need distinct keys, but an item may share a key with a title.
    for (QAction* top : h.window->menuBar()->actions()) {
        SCOPED_TRACE(top->text().toStdString());
        const QChar key = accessKey(top->text());
        EXPECT_FALSE(key.isNull());
        EXPECT_TRUE(titles.insert(key).second) << "two menus share an access key";
        // A top-level action without a menu has its key checked but no items.
        if (top->menu() == nullptr)
            continue;
        std::set<QChar> items;
        for (QAction* item : top->menu()->actions()) {
            if (item->isSeparator())
                continue;
            SCOPED_TRACE(item->text().toStdString());
            const QChar itemKey = accessKey(item->text());
            EXPECT_FALSE(itemKey.isNull());
            EXPECT_TRUE(items.insert(itemKey).second) << "two items share an access key";
        }
    }
    EXPECT_TRUE(titles.count('D') && titles.count('I'));
    EXPECT_EQ(h.action("Drugs").text(), "&Drugs");
    EXPECT_EQ(h.action("Ions").text(), "&Ions");
}

TEST(Files, DialogsOpenInTheFolderUsedLast) {
    GuiHarness h;
    QTemporaryDir dir;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    h.Sweep();
    h.script->files = {dir.filePath("first.tav")};
    h.trigger("Save Experiment..");
    ASSERT_EQ(h.script->fileFolders.size(), 1u);
    // With no folder used yet, the first dialog opens in the user's Documents folder.
    EXPECT_EQ(h.script->fileFolders[0], documents) << "the first time: Documents";
    // Save took the only queued path, so these three dialogs get no answer and are cancelled. Each
    // still opens in the folder Save wrote to.
    h.trigger("Export Records as CSV...");   // cancelled
    h.trigger("Export Display as Image..."); // cancelled
    h.trigger("Load Experiment...");         // cancelled
    ASSERT_EQ(h.script->fileFolders.size(), 4u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(h.script->fileFolders[i], dir.path()) << h.script->fileTitles[i].toStdString();

    // The folder is stored in QSettings under files/lastFolder.
    EXPECT_EQ(QSettings().value("files/lastFolder").toString(), dir.path())
        << "remembered for the next run";

    // Once the remembered folder is deleted, the next dialog falls back to Documents.
    ASSERT_TRUE(dir.remove());
    h.trigger("Load Experiment..."); // the folder is gone: Documents again
    EXPECT_EQ(h.script->fileFolders.back(), documents);
}
