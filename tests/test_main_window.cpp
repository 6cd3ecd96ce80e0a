// The main window driven tick by tick: sweep cycle, playback and overlays, cursors, drugs.

#include "comma_locale.h"
#include "experiment/experiment_state.h"
#include "file_size_limit.h"
#include "gui_harness.h"
#include "scratch_folder.h"

#include "dialogs/drug_dialog.h"
#include "dialogs/ion_dialog.h"
#include "dialogs/print_dialog.h"
#include "display/display_math.h"
#include "files/data_file.h"
#include "text/text_numbers.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::dialogs;
using namespace tav::testing;

namespace {

// Colours as 24-bit RGB, without alpha, matching the pixels counted on the canvas: blue for the
// selected record, aqua for the overlays under it.
constexpr QRgb Blue = 0x0000FF;
constexpr QRgb Aqua = 0x00FFFF;

} // namespace

TEST(SweepCycle, CommitsNumberedRecordsToTheWorkFile) {
    GuiHarness h;
    // The trailing blank is part of the box's text.
    EXPECT_EQ(h.control<QLineEdit>("Record number").text(), "No Records ");
    EXPECT_FALSE(h.control<QScrollBar>("Record").isEnabled());
    EXPECT_FALSE(WorkHeaderOf(h.experiment()).Unsaved);

    for (int n = 1; n <= 3; ++n) {
        h.control<QPushButton>("Do Sweep").click();
        // The button stays disabled from the click until the record is committed.
        EXPECT_FALSE(h.control<QPushButton>("Do Sweep").isEnabled());
        // The loop ticks until the cycle reaches CommitRecord, and the tick after it commits. At
        // that point the box shows the new number alone and the button is enabled again. Only
        // after the idle work does it show the count too, as " Rec. n/n ".
        while (h.experiment().loopState() != LoopState::CommitRecord)
            h.window->tick();
        h.window->tick(); // commit
        EXPECT_EQ(h.control<QLineEdit>("Record number").text(), QString(" Rec. %1 ").arg(n));
        EXPECT_TRUE(h.control<QPushButton>("Do Sweep").isEnabled());
        h.RunUntilIdle();
        EXPECT_EQ(h.control<QLineEdit>("Record number").text(), QString(" Rec. %1/%1 ").arg(n));
    }
    const TFileHeader& header = WorkHeaderOf(h.experiment());
    EXPECT_TRUE(header.Unsaved);
    EXPECT_EQ(header.NumRecords, 3);
    // A 512-byte header followed by 2560 bytes per record, so three records make 512 + 7680 = 8192
    // bytes.
    EXPECT_EQ(std::filesystem::file_size(header.FileName), 512u + 3u * 2560u);
    std::ifstream file(header.FileName, std::ios::binary);
    std::string block(512, '\0');
    file.read(block.data(), 512);
    // The header stores the record count as a text line ending in CR LF.
    EXPECT_NE(block.find("NR=3\r\n"), std::string::npos);
}

TEST(SweepCycle, StimulusControlsReachTheExperiment) {
    GuiHarness h;
    EXPECT_EQ(h.experiment().stimulus().mode, StimMode::None);
    // The default amplitude text has a leading blank.
    EXPECT_EQ(h.experiment().stimulus().amplitudeText, " 5 nA");
    // Checking a button updates the experiment at once, with no tick needed. The texts are stored
    // exactly as typed.
    h.control<QRadioButton>("Stimulate Nerve").setChecked(true);
    EXPECT_EQ(h.experiment().stimulus().mode, StimMode::Nerve);
    h.control<QRadioButton>("Stimulate Muscle").setChecked(true);
    h.control<QLineEdit>("Amplitude").setText("20 nA");
    h.control<QLineEdit>("Duration").setText("1.5 ms");
    const StimulusSettings& stim = h.experiment().stimulus();
    EXPECT_EQ(stim.mode, StimMode::Muscle);
    EXPECT_EQ(stim.amplitudeText, "20 nA");
    EXPECT_EQ(stim.durationText, "1.5 ms");
}

TEST(SweepCycle, RepaintDuringASweepEndsItUnrecorded) {
    GuiHarness h;
    h.control<QPushButton>("Do Sweep").click();
    // Five ticks are enough to be inside the sweep, as the ASSERT confirms.
    for (int i = 0; i < 5; ++i)
        h.window->tick();
    ASSERT_EQ(h.experiment().loopState(), LoopState::Sweep);
    // A repaint request in mid-sweep ends the sweep. Nothing is counted or written, and the button
    // comes back.
    emit h.display().repaintRequested();
    h.RunUntilIdle();
    EXPECT_EQ(WorkHeaderOf(h.experiment()).NumRecords, 0);
    EXPECT_TRUE(h.control<QPushButton>("Do Sweep").isEnabled());
    EXPECT_EQ(h.control<QLineEdit>("Record number").text(), "No Records ");
}

TEST(Playback, OverlaysAreAquaUnderTheBlueSelectedRecord) {
    GuiHarness h;
    h.Sweep(); // record 1: the resting membrane, a flat line
    // Stimulating the muscle turns the later traces into action potentials, well away from the
    // flat first record. This keeps the blue and aqua pixels apart, so each colour can be counted.
    h.control<QRadioButton>("Stimulate Muscle").setChecked(true);
    h.control<QLineEdit>("Amplitude").setText("20 nA");
    h.Sweep(); // records 2 and 3: action potentials, far from the flat line
    h.Sweep();
    EXPECT_GT(CountPixels(h.canvas(), Blue), 100);
    // With Auto Erase on, every earlier trace is cleared, so no aqua shows.
    EXPECT_EQ(CountPixels(h.canvas(), Aqua), 0);

    h.control<QCheckBox>("Display Auto Erase").setChecked(false);
    // With Auto Erase off, record 1 is selected and then record 2, so record 1 stays on the canvas
    // as an aqua overlay.
    h.control<QScrollBar>("Record").setValue(1);
    h.RunUntilIdle();
    h.control<QScrollBar>("Record").setValue(2);
    h.RunUntilIdle();
    EXPECT_GT(CountPixels(h.canvas(), Aqua), 50) << "record 1 stays as an overlay";
    const auto& listed = h.part<DisplayController>().model().list.RecordNum;
    EXPECT_EQ((std::vector<int>{listed[0], listed[1], listed[2], listed[3]}),
              (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(h.control<QLineEdit>("Record number").text(), " Rec. 2/3 ");

    h.control<QCheckBox>("Display Auto Erase").setChecked(true);
    h.control<QScrollBar>("Record").setValue(3);
    h.RunUntilIdle();
    // With Auto Erase back on, choosing record 3 clears the overlays, and index 1 of the display
    // list drops to 0.
    EXPECT_EQ(CountPixels(h.canvas(), Aqua), 0) << "auto erase leaves the selected record only";
    EXPECT_EQ(h.part<DisplayController>().model().list.RecordNum[1], 0);
}

TEST(Playback, RecordBoxClampsTheTypedNumber) {
    GuiHarness h;
    for (int n = 1; n <= 3; ++n)
        h.Sweep();
    // Each row types a text into the record box and presses Return. The number is clamped into
    // 1..3.
    const struct {
        const char* name;
        const char* text;
        int record;
    } rows[] = {
        {"plain number", "2", 2},
        {"above the count", "9", 3},
        {"below one", "-4", 1},
        {"not an integer", "2.5", 1},
        {"the box's own text", " Rec. 3/3 ", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        h.control<QLineEdit>("Record number").setText(row.text);
        PressKey(h.control<QLineEdit>("Record number"), Qt::Key_Return);
        h.RunUntilIdle();
        EXPECT_EQ(WorkHeaderOf(h.experiment()).CurrentRecord, row.record);
    }
}

TEST(Playback, RecordIdentEnterRewritesOnlyThatBlock) {
    GuiHarness h;
    const std::string& path = WorkHeaderOf(h.experiment()).FileName;
    // Reads the whole work file into a string, so the file can be compared byte for byte before
    // and after a change.
    auto fileBytes = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string empty = fileBytes();
    h.control<QLineEdit>("Record ident").setText("no record yet");
    PressKey(h.control<QLineEdit>("Record ident"), Qt::Key_Return);
    // With no record yet there is nothing to label, so the file must stay exactly as it was.
    EXPECT_EQ(fileBytes(), empty) << "nothing to label before the first record";

    h.Sweep();
    h.Sweep();
    h.control<QScrollBar>("Record").setValue(1);
    h.RunUntilIdle();
    const std::string before = fileBytes();
    h.control<QLineEdit>("Record ident").setText("control sweep number one");
    PressKey(h.control<QLineEdit>("Record ident"), Qt::Key_Return);
    const std::string after = fileBytes();
    // The label is written in place: the size must not change.
    ASSERT_EQ(after.size(), before.size());
    // Only bytes 245 to 260 of the first record block, which starts after the 512-byte header, may
    // differ. That is file bytes 757 to 772.
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) {
            ASSERT_TRUE(i >= 512 + 245 && i < 512 + 261) << "byte " << i << " changed";
        }
    }
    // The field holds 16 characters, so the label is cut to "control sweep nu".
    EXPECT_EQ(after.substr(512 + 245, 16), "control sweep nu");
}

TEST(Cursors, ReadoutAndDraggedZeroLevel) {
    GuiHarness h;
    h.Sweep();
    ASSERT_EQ(h.control<QPlainTextEdit>("Cursor readout").toPlainText().split('\n').value(0),
              "T=  1.28 ms");
    const QString before =
        h.control<QPlainTextEdit>("Cursor readout").toPlainText().split('\n').value(1);

    const TChannel& ch = ChannelsOf(h.experiment())[0];
    const DisplayModel& model = h.part<DisplayController>().model();
    // The screen row of the zero-level line is computed from the strip's mapping and the channel's
    // current ADC zero.
    const int y0 = ZeroLevelRow(MappingOf(model.strips[0]), ch.ADCZero);
    emit h.display().mouseMoved(5, y0 + 1); // hover on the zero level line, away from the cursors
    // The hover must pick the zero-level line, or the drag below would move something else.
    ASSERT_EQ(model.cursorMode, CursorMode::cmZeroLevel);
    emit h.display().mousePressed();
    // Pressing, moving 21 rows up from where the line was grabbed, and releasing sets a new
    // ADCZero, read back below.
    emit h.display().mouseMoved(5, y0 - 20);
    emit h.display().mouseReleased();
    h.RunUntilIdle();
    const int32_t zero = ch.ADCZero;
    EXPECT_GT(zero, 200);
    // The Vm line must be recomputed from the new zero: (sample − zero) × ADCScale, formatted with
    // "%5.2f".
    const double sample = h.experiment().SampleBuffer()[size_t(model.readoutIndex)];
    EXPECT_EQ(h.control<QPlainTextEdit>("Cursor readout").toPlainText().split('\n').value(1),
              QString::fromStdString(
                  FormatText("Vm= %5.2f mV", {(sample - zero) * (long double)ch.ADCScale})));
    // The Vm line must also differ from the one shown before the drag.
    EXPECT_NE(h.control<QPlainTextEdit>("Cursor readout").toPlainText().split('\n').value(1),
              before);
}

TEST(Cursors, XorLinesVanishWhenDrawnTwice) {
    GuiHarness h;
    h.Sweep();
    // The canvas is copied before any cursor is drawn, to compare against after the second draw.
    const QImage before = h.canvas().copy();
    h.part<DisplayController>().drawTimeCursor(300, -1, TimeCursor::Readout);
    h.part<DisplayController>().drawZeroLevel(0, 500);
    const QImage once = h.canvas().copy();
    EXPECT_NE(once, before);
    bool greyFound = false;
    // Searches the cursor's column for the grey that XOR drawing leaves on white.
    const int x = SampleColumn(MappingOf(h.part<DisplayController>().model().strips[0]), 300);
    for (int y = 0; y < once.height() && !greyFound; ++y)
        greyFound = (once.pixel(x, y) & 0xFFFFFF) == 0x7F7F7F;
    EXPECT_TRUE(greyFound) << "grey XOR over white";
    h.part<DisplayController>().drawTimeCursor(300, -1, TimeCursor::Readout);
    h.part<DisplayController>().drawZeroLevel(0, 500);
    // Drawing the same lines a second time must restore every pixel of the canvas.
    EXPECT_EQ(h.canvas(), before);
}

TEST(Cursors, DragStaysWithinTheDisplayedRange) {
    GuiHarness h;
    h.Sweep();
    const DisplayModel& model = h.part<DisplayController>().model();
    const int xc = CursorColumn(MappingOf(model.strips[0]), model.readoutIndex);
    // Two pixels from the readout cursor is within its 3-pixel reach, so a press grabs that
    // cursor.
    emit h.display().mouseMoved(xc + 2, 5);
    ASSERT_EQ(model.cursorMode, CursorMode::cmReadout) << "the readout cursor wins within 3 pixels";
    emit h.display().mousePressed();
    // Dragging far past either edge clamps the index to 0..1023, and the readout at index 0 shows
    // 0.00 ms.
    emit h.display().mouseMoved(100000, 5);
    EXPECT_EQ(model.readoutIndex, 1023);
    emit h.display().mouseMoved(-100000, 5);
    EXPECT_EQ(model.readoutIndex, 0);
    emit h.display().mouseReleased();
    h.RunUntilIdle();
    EXPECT_EQ(h.control<QPlainTextEdit>("Cursor readout").toPlainText().split('\n').value(0),
              "T=  0.00 ms");
}

TEST(Experiment, NewExperimentAsksOnlyWithUnsavedRecords) {
    GuiHarness h;
    const std::string firstFile = WorkHeaderOf(h.experiment()).FileName;
    // With no records the command asks nothing. The old work file is deleted and a fresh one takes
    // its place.
    h.trigger("New Experiment");
    EXPECT_TRUE(h.script->questions.empty());
    EXPECT_FALSE(std::filesystem::exists(firstFile)) << "the old work file is deleted";

    h.Sweep();
    // Answering No keeps the unsaved record.
    h.script->answers = {false};
    h.trigger("New Experiment");
    ASSERT_EQ(h.script->questions.size(), 1u);
    EXPECT_EQ(h.script->questions[0], "Un-saved records will be lost! Proceed?");
    EXPECT_EQ(WorkHeaderOf(h.experiment()).NumRecords, 1);

    h.script->answers = {true};
    h.trigger("New Experiment");
    h.RunUntilIdle();
    // Answering Yes clears the experiment back to an empty work file that holds only its 512-byte
    // header.
    EXPECT_EQ(WorkHeaderOf(h.experiment()).NumRecords, 0);
    EXPECT_FALSE(WorkHeaderOf(h.experiment()).Unsaved);
    EXPECT_EQ(h.control<QLineEdit>("Record number").text(), "No Records ");
    EXPECT_EQ(std::filesystem::file_size(WorkHeaderOf(h.experiment()).FileName), 512u);
}

TEST(Experiment, ExitAndTheWindowFrameAskFirstAndSayWhenRecordsAreNotSaved) {
    struct Row {
        const char* name;
        bool fromFrame; // closed from the window's frame, not with File > Exit
        bool sweep;     // a record not saved
        const char* question;
    };
    // Exit and the window frame must ask the same question in each case. The warning about unsaved
    // records is added only when a sweep was left unsaved.
    const Row rows[] = {
        {"Exit, nothing unsaved", false, false, "Exit Program?"},
        {"Exit, a record unsaved", false, true, "Un-saved records will be lost! Exit Program?"},
        {"frame, nothing unsaved", true, false, "Exit Program?"},
        {"frame, a record unsaved", true, true, "Un-saved records will be lost! Exit Program?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GuiHarness h;
        if (row.sweep)
            h.Sweep();
        auto close = [&] {
            if (row.fromFrame)
                h.window->close();
            else
                h.trigger("Exit");
        };
        const std::string file = WorkHeaderOf(h.experiment()).FileName;
        // Answering No must keep the window open and the work file on disk. Answering Yes closes
        // the window and deletes the file.
        h.script->answers = {false};
        close();
        ASSERT_EQ(h.script->questions.size(), 1u);
        EXPECT_EQ(h.script->questions.back(), row.question);
        EXPECT_TRUE(h.window->isVisible());
        EXPECT_TRUE(std::filesystem::exists(file)) << "No keeps everything";
        h.script->answers = {true};
        close();
        EXPECT_EQ(h.script->questions.size(), 2u);
        EXPECT_FALSE(h.window->isVisible());
        EXPECT_FALSE(std::filesystem::exists(file)) << "closing deletes the work file";
    }
}

TEST(Drugs, DialogMemoAndWash) {
    GuiHarness h;
    EXPECT_EQ(h.control<QPlainTextEdit>("Drug and ion status").toPlainText(), "");
    QString shown;
    // The callback records the concentration the dialog opened with, types a new one, and accepts.
    h.script->onDialog = [&](QDialog&) {
        shown = FindControl<QLineEdit>(h.part<DrugDialog>(), "Concentration").text();
        FindControl<QLineEdit>(h.part<DrugDialog>(), "Concentration").setText("5e-7 M");
        return int(QDialog::Accepted);
    };
    h.trigger("Tubocurarine");
    // The memo writes the exponent with a capital E and no blank before the unit.
    EXPECT_EQ(h.control<QPlainTextEdit>("Drug and ion status").toPlainText(), "Tub= 5E-7M")
        << "listed as soon as OK is pressed";
    EXPECT_EQ(shown, " 0 M");
    EXPECT_EQ(FindControl<QLabel>(h.part<DrugDialog>(), "Drug").text(), "Tubocurarine");
    EXPECT_FLOAT_EQ(ModelOf(h.experiment()).Tub.Conc, 5e-7f);

    // Cancel must keep the earlier concentration. The dialog opens showing it in its own form, "
    // 5E-7 M".
    h.script->onDialog = [&](QDialog&) {
        shown = FindControl<QLineEdit>(h.part<DrugDialog>(), "Concentration").text();
        FindControl<QLineEdit>(h.part<DrugDialog>(), "Concentration").setText("1 M");
        return int(QDialog::Rejected);
    };
    h.trigger("Tubocurarine");
    EXPECT_EQ(shown, " 5E-7 M");
    EXPECT_FLOAT_EQ(ModelOf(h.experiment()).Tub.Conc, 5e-7f) << "Cancel keeps the concentration";
    h.experiment().SetIons(std::vector<TypedIon>{{Ion::Na, "100"}});
    h.window->tick(); // the memo follows the preparation at the next tick
    EXPECT_EQ(h.control<QPlainTextEdit>("Drug and ion status").toPlainText(),
              "Tub= 5E-7M\n[Na]= 100.0 mM");

    // Setting h below one makes the reset to 1.0 by Remove All Drugs visible.
    ModelOf(h.experiment()).SuxChannel.h = 0.2f;
    h.trigger("Remove All Drugs");
    // Removing drugs leaves the ion line in the memo.
    EXPECT_EQ(h.control<QPlainTextEdit>("Drug and ion status").toPlainText(), "[Na]= 100.0 mM");
    EXPECT_EQ(ModelOf(h.experiment()).SuxChannel.h, 1.0f);
}

TEST(StartUp, WithoutAWorkFileTheWindowEndsCleanly) {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    // Pointing TMPDIR at a missing folder makes creating the work file fail. The variable is
    // restored afterwards, or removed if it was unset.
    setenv("TMPDIR", "/nonexistent/tav-test", 1);
    {
        GuiHarness h;
        // The window reports that start-up failed, shows exactly one warning, and keeps no file
        // handle.
        EXPECT_FALSE(h.window->startedUp());
        ASSERT_EQ(h.script->warnings.size(), 1u);
        EXPECT_EQ(h.script->warnings[0], "Cannot open work file!");
        EXPECT_EQ(WorkHeaderOf(h.experiment()).FileHandle, nullptr);
    } // closing touches no file
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(StartUp, FreshWindow) {
    GuiHarness h;
    auto& w = *h.window;
    EXPECT_EQ(w.windowTitle(), "The Virtual TAV V2.1a/32 : ");
    EXPECT_EQ(h.control<QLineEdit>("Record number").text(), "No Records ");
    EXPECT_EQ(h.control<QLineEdit>("Record ident").text(), " ");
    EXPECT_EQ(h.control<QLineEdit>("Amplitude").text(), " 5 nA");
    EXPECT_EQ(h.control<QLineEdit>("Duration").text(), " 2 ms");
    EXPECT_TRUE(h.control<QRadioButton>("No Stimulus").isChecked());
    EXPECT_TRUE(h.control<QCheckBox>("Display Auto Erase").isChecked());
    EXPECT_EQ(h.control<QLabel>("Start time").text(), "    0 ms");
    EXPECT_EQ(h.control<QLabel>("End time").text(), "    0 ms");
    // The starting model must equal the normal model byte for byte.
    EXPECT_EQ(std::memcmp(&ModelOf(h.experiment()), &NormalModelOf(h.experiment()),
                          sizeof(TModelParameters)),
              0);
    EXPECT_EQ(std::filesystem::file_size(WorkHeaderOf(h.experiment()).FileName), 512u);
    EXPECT_EQ(std::filesystem::path(WorkHeaderOf(h.experiment()).FileName)
                  .filename()
                  .string()
                  .substr(0, 3),
              "TAV");
    // White but for the channel name at the left edge.
    const QImage& image = h.canvas();
    // Something is drawn, namely the channel name near the left edge.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(dark, 0);
    // Cropping off the left 40 columns puts canvas point (45, 5) at (5, 5), which must be white.
    EXPECT_EQ(image.copy(40, 0, image.width() - 40, image.height()).pixel(5, 5) & 0xFFFFFF,
              0xFFFFFFu);

    h.Sweep();
    EXPECT_EQ(h.control<QLabel>("End time").text(), "10.23 ms");
}

namespace {

// The warning shown each time a sweep cannot be written for lack of room.
const QString DiskFull = "The disk is full: the sweep was not recorded.";

} // namespace

TEST(FullDisk, ASweepTheFileCannotTakeIsNotCounted) {
    GuiHarness h;
    h.Sweep();
    h.Sweep();
    const std::string work = WorkHeaderOf(h.experiment()).FileName;
    {
        // The limit, 512 + 2 × 2560 + 1000 = 6632 bytes, is below the 8192 bytes a third record
        // needs. Every sweep inside this scope therefore fails.
        const FileSizeLimit limit(512 + 2 * 2560 + 1000);
        h.Sweep();
        EXPECT_EQ(h.script->warnings, std::vector<QString>{DiskFull}) << "one box, the cause";
        h.Sweep();
        // Each failed sweep shows its own warning.
        EXPECT_EQ(h.script->warnings.size(), 2u) << "one box per failed sweep";
    }
    // Once the limit ends, the file and the count still hold two records, with no part of a third.
    EXPECT_EQ(WorkHeaderOf(h.experiment()).NumRecords, 2);
    EXPECT_EQ(h.control<QLineEdit>("Record number").text(), " Rec. 2/2 ");
    EXPECT_TRUE(h.control<QPushButton>("Do Sweep").isEnabled());
    EXPECT_EQ(std::filesystem::file_size(work), 512u + 2u * 2560u);

    h.script->warnings.clear();
    // The number of the failed sweep is reused, so the next record is 3 in both the header and the
    // analysis block.
    h.Sweep(); // room again: the next sweep takes the freed number
    EXPECT_TRUE(h.script->warnings.empty());
    EXPECT_EQ(WorkHeaderOf(h.experiment()).NumRecords, 3);
    EXPECT_EQ(AnalysisBlockOf(h.experiment()).RecordNumber, 3.0f);

    const TempDir folder; // the experiment and its log
    const auto saved = folder.path / "full-disk.tav";
    h.script->files = {QString::fromStdString(saved.string())};
    // Saving copies all three records at full size and gives no warning.
    h.trigger("Save Experiment..");
    EXPECT_TRUE(h.script->warnings.empty());
    EXPECT_EQ(std::filesystem::file_size(saved), 512u + 3u * 2560u);
}

TEST(FullDisk, AFolderFullAtStartUpRecordsOnceThereIsRoom) {
    std::unique_ptr<GuiHarness> h;
    {
        // With a limit of zero from construction on, the start-up warning says that no sweep can
        // be recorded yet.
        const FileSizeLimit limit(0);
        h = std::make_unique<GuiHarness>();
        EXPECT_EQ(h->script->warnings,
                  std::vector<QString>{
                      "The disk is full: sweeps cannot be recorded until some space is freed."});
        h->script->warnings.clear();
        // Each comment keystroke leads to a header write at the idle tick. These writes add no
        // further warnings.
        for (const char* typed : {"G", "Gr", "Gro"}) {
            h->control<QLineEdit>("Comments").setText(typed);
            h->RunUntilIdle();
            h->window->tick(); // the idle tick writes the header
        }
        EXPECT_TRUE(h->script->warnings.empty()) << "told once, not at every keystroke";
        h->Sweep();
        EXPECT_EQ(h->script->warnings, std::vector<QString>{DiskFull});
        EXPECT_EQ(h->control<QLineEdit>("Record number").text(), "No Records ");
    }
    // Once the limit is lifted, the first sweep becomes record 1. The header carries the last
    // comment typed while the disk was full.
    h->script->warnings.clear();
    h->Sweep();
    EXPECT_TRUE(h->script->warnings.empty());
    EXPECT_EQ(WorkHeaderOf(h->experiment()).NumRecords, 1);
    EXPECT_EQ(h->control<QLineEdit>("Record number").text(), " Rec. 1/1 ");
    EXPECT_EQ(std::filesystem::file_size(WorkHeaderOf(h->experiment()).FileName), 512u + 2560u);
    std::ifstream file(WorkHeaderOf(h->experiment()).FileName, std::ios::binary);
    std::string block(512, '\0');
    file.read(block.data(), 512);
    EXPECT_NE(block.find("NR=1\r\n"), std::string::npos);
    EXPECT_NE(block.find("ID=Gro\r\n"), std::string::npos);
}

namespace {

// Key presses as typing sends them: Return and Enter by key, everything else by its text.
void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // Key code 0 with the character as text, so the widget handles it as typed text. No
        // release is sent.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Only the press is sent, unlike the press and release in the help tests.
void PressReturn(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Pixels of the button that are plainly red.
int RedPixels(QWidget* button) {
    const QImage image = button->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    return red;
}

} // namespace

TEST(SweepCycle, DoSweepLooksDisabledWhileASweepRuns) {
    GuiHarness h;
    EXPECT_GT(RedPixels(&h.control<QPushButton>("Do Sweep")), 10)
        << "red text while it can be pressed";
    h.control<QPushButton>("Do Sweep").click();
    h.window->tick();
    ASSERT_FALSE(h.control<QPushButton>("Do Sweep").isEnabled());
    // The disabled button must show no red text.
    EXPECT_EQ(RedPixels(&h.control<QPushButton>("Do Sweep")), 0) << "the disabled look shows";
    h.RunUntilIdle();
    EXPECT_GT(RedPixels(&h.control<QPushButton>("Do Sweep")), 10);
}

TEST(SweepCycle, AnAbandonedSweepGivesTheButtonBack) {
    const struct {
        const char* name;
        // Each row interrupts a running sweep in a different way.
        std::function<void(GuiHarness&)> interrupt;
    } rows[] = {
        {"drag on the display",
         [](GuiHarness& h) {
             emit h.display().mousePressed();
             emit h.display().mouseMoved(30, 30);
             emit h.display().mouseReleased();
         }},
        {"a dialog", [](GuiHarness& h) { h.trigger("Zoom In"); }},
        {"a message box",
         [](GuiHarness& h) {
             // Answering No to Exit's question shows a message box while keeping the window open.
             h.script->answers = {false};
             h.trigger("Exit");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GuiHarness h;
        h.control<QPushButton>("Do Sweep").click();
        for (int i = 0; i < 5; ++i)
            h.window->tick();
        ASSERT_FALSE(h.control<QPushButton>("Do Sweep").isEnabled());
        row.interrupt(h);
        // One tick after the interruption the button must be back, and no record may have been
        // written.
        h.window->tick();
        EXPECT_TRUE(h.control<QPushButton>("Do Sweep").isEnabled());
        h.RunUntilIdle();
        EXPECT_TRUE(h.control<QPushButton>("Do Sweep").isEnabled());
        EXPECT_EQ(WorkHeaderOf(h.experiment()).NumRecords, 0);
    }
}

TEST(Playback, RecordLabelComesBackAsTyped) {
    GuiHarness h;
    h.Sweep();
    // The file pads the label with blanks, but the box does not show them.
    EXPECT_EQ(h.control<QLineEdit>("Record ident").text(), "")
        << "the padding blanks are not shown";
    Type(&h.control<QLineEdit>("Record ident"), "ACh");
    // Return writes the label to the current record, record 1. The next sweep gives the label
    // still in the box to record 2.
    PressReturn(&h.control<QLineEdit>("Record ident"));
    h.Sweep(); // record 2 takes the label in the box
    h.control<QScrollBar>("Record").setValue(1);
    h.RunUntilIdle();
    EXPECT_EQ(h.control<QLineEdit>("Record ident").text(), "ACh");
    // Typing goes on after the label record 1 shows, and Return stores "ACh 1uM" for record 1
    // only. Record 2 keeps "ACh".
    Type(&h.control<QLineEdit>("Record ident"), " 1uM");
    PressReturn(&h.control<QLineEdit>("Record ident"));
    h.Sweep();
    h.control<QScrollBar>("Record").setValue(1);
    h.RunUntilIdle();
    EXPECT_EQ(h.control<QLineEdit>("Record ident").text(), "ACh 1uM")
        << "text typed after a shown label is kept";
    h.control<QScrollBar>("Record").setValue(2);
    h.RunUntilIdle();
    EXPECT_EQ(h.control<QLineEdit>("Record ident").text(), "ACh");

    // The box holds 16 characters, as the file's field does. Record 2's "ACh" plus the typed text
    // is cut to "ACh and more tha", which is exactly 16.
    Type(&h.control<QLineEdit>("Record ident"), " and more than sixteen");
    EXPECT_EQ(h.control<QLineEdit>("Record ident").text(), "ACh and more tha")
        << "the box takes what the file keeps";
}

TEST(Playback, RecordNumberBoxSelectsItsTextOnFocus) {
    GuiHarness h;
    for (int n = 1; n <= 3; ++n)
        h.Sweep();
    // Focus arriving by mouse, followed by a click, must select the whole text, so typing replaces
    // it.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(&h.control<QLineEdit>("Record number"), &focus);
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at,
                      h.control<QLineEdit>("Record number").mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&h.control<QLineEdit>("Record number"), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at,
                        h.control<QLineEdit>("Record number").mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&h.control<QLineEdit>("Record number"), &release);
    QApplication::processEvents();
    EXPECT_EQ(h.control<QLineEdit>("Record number").selectedText(), " Rec. 3/3 ");

    // The typed "2" replaces the selected text, and Return selects record 2.
    Type(&h.control<QLineEdit>("Record number"), "2");
    PressReturn(&h.control<QLineEdit>("Record number"));
    h.RunUntilIdle();
    EXPECT_EQ(WorkHeaderOf(h.experiment()).CurrentRecord, 2);
    EXPECT_EQ(h.control<QLineEdit>("Record number").text(), " Rec. 2/3 ");
}

TEST(Comments, TheBoxShowsTheExperimentsCommentLine) {
    GuiHarness h;
    const QString fresh = " Put Name/Group/Experiment info. here ";
    EXPECT_EQ(h.control<QLineEdit>("Comments").text(), fresh);
    EXPECT_EQ(WorkHeaderOf(h.experiment()).IdentLine, fresh.toStdString());

    // Setting the box's text updates the header's comment line at once.
    h.control<QLineEdit>("Comments").setText("Group 3, frog Ringer");
    EXPECT_EQ(WorkHeaderOf(h.experiment()).IdentLine, "Group 3, frog Ringer");
    h.trigger("New Experiment");
    h.RunUntilIdle();
    EXPECT_EQ(h.control<QLineEdit>("Comments").text(), fresh)
        << "a new experiment starts with its own line";
    EXPECT_EQ(WorkHeaderOf(h.experiment()).IdentLine, fresh.toStdString());
}

TEST(Comments, TheBoxTakesOnlyWhatTheHeaderCanHold) {
    GuiHarness h;
    const Experiment& s = h.experiment();
    // The room for the comment line depends on both the header and the channels.
    const int room = IdentLineRoom(WorkHeaderOf(s), ChannelsOf(s));
    // A text of 1000 characters is cut to fit the room.
    h.control<QLineEdit>("Comments").setText(QString(1000, 'x'));
    EXPECT_EQ(h.control<QLineEdit>("Comments").text().size(), room);
    h.Sweep();
    h.Sweep();
    // Because of the cut, the sweeps raise no array-full warning, and the header stores the line
    // whole.
    EXPECT_TRUE(h.script->warnings.empty()) << "no \" Array Full \" at a sweep";
    std::ifstream file(WorkHeaderOf(s).FileName, std::ios::binary);
    std::string block(512, '\0');
    file.read(block.data(), 512);
    EXPECT_NE(block.find("ID=" + std::string(size_t(room), 'x') + "\r\n"), std::string::npos);

    h.control<QLineEdit>("Comments").setText("Group 3");
    h.control<QLineEdit>("Comments").end(false);
    // The euro sign is dropped and the é kept, since only characters Latin-1 can hold are taken.
    Type(&h.control<QLineEdit>("Comments"), QString::fromUtf8(" \u20AC\u00E9"));
    QApplication::processEvents();
    EXPECT_EQ(h.control<QLineEdit>("Comments").text(), QString::fromUtf8("Group 3 \u00E9"));
    // Line breaks, tabs and the dash are dropped, so "line" and "two" join.
    h.control<QLineEdit>("Comments").insert("\nline\ttwo\u2014");
    QApplication::processEvents();
    EXPECT_EQ(h.control<QLineEdit>("Comments").text(), QString::fromUtf8("Group 3 \u00E9linetwo"));
    // Exactly one warning explains what was dropped.
    ASSERT_EQ(h.script->warnings.size(), 1u) << "told once why";
    EXPECT_TRUE(h.script->warnings[0].startsWith("The comment line can hold only"));
    // The header keeps the box's text in Latin-1.
    EXPECT_EQ(WorkHeaderOf(s).IdentLine,
              h.control<QLineEdit>("Comments").text().toLatin1().toStdString());
}

TEST(Window, OpensAtItsDesignedSizeCentredOnTheScreen) {
    GuiHarness h;
    auto& w = *h.window;
    // Menu bar and frame included; larger only where this machine's fonts and the controls
    // (Repeat, Interval, Gain) need more room than the designed size gives.
    const QSize frame = w.frameGeometry().size() - w.size();
    // The frame's designed size is 636 × 485, grown only where the minimum size plus the frame
    // needs more.
    EXPECT_EQ(w.frameGeometry().size(), QSize(636, 485).expandedTo(w.minimumSize() + frame));
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_LE((w.frameGeometry().center() - screen.center()).manhattanLength(), 1);
}

namespace {

// The user's locale for the window and the C library: German, which writes decimals with a comma.
class GermanUser {
public:
    // Sets the window's default locale. The destructor sets it back to C, and copying is deleted
    // so the reset runs once.
    GermanUser() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanUser() { QLocale::setDefault(QLocale::c()); }
    GermanUser(const GermanUser&) = delete;
    GermanUser& operator=(const GermanUser&) = delete;
    // CommaLocale sets the C library's locale, which its WritesAComma check confirms.
    CommaLocale numbers;
};

} // namespace

TEST(CommaLocale, BoxesTakeACommaOrAPointAsTheDecimalMark) {
    const GermanUser german;
    // Stops with an explanation when the system has no locale that writes a comma.
    ASSERT_TRUE(german.numbers.WritesAComma()) << CommaLocaleMissing;
    GuiHarness h;
    h.control<QRadioButton>("Stimulate Nerve").setChecked(true);
    // Both decimal marks must give 2.5 nA, stored as 2.5e-9.
    for (const char* typed : {"2,5 nA", "2.5 nA"}) {
        SCOPED_TRACE(typed);
        h.control<QLineEdit>("Amplitude").setText(typed);
        h.Sweep();
        EXPECT_FLOAT_EQ(ModelOf(h.experiment()).StimAmplitude, 2.5e-9f);
    }
    h.script->onDialog = [&](QDialog&) {
        FindControl<QLineEdit>(h.part<DrugDialog>(), "Concentration").setText("2,5e-7 M");
        return int(QDialog::Accepted);
    };
    h.trigger("Tubocurarine");
    EXPECT_FLOAT_EQ(ModelOf(h.experiment()).Tub.Conc, 2.5e-7f);
    // Numbers shown in the memo still use a point.
    EXPECT_EQ(h.control<QPlainTextEdit>("Drug and ion status").toPlainText(), "Tub= 2.5E-7M")
        << "shown numbers keep their point";
    // The ion dialog is shown, typed into, and closed with its own OK button, and the result OK
    // set is returned.
    h.script->onDialog = [&](QDialog& d) {
        auto& ions = dynamic_cast<IonDialog&>(d);
        ions.show();
        FindControl<QLineEdit>(ions, "External K").setText("7,5 mM");
        FindControl<QPushButton>(ions, "OK").click();
        return ions.result();
    };
    h.trigger("Ions");
    EXPECT_EQ(ModelOf(h.experiment()).K.Cout, 7.5f);
    // Typing into the margin box alone changes the print settings, without OK.
    FindControl<QLineEdit>(*h.part<PrintExportCommands>().printDialog(), "Left margin")
        .setText("3,5 cm");
    EXPECT_EQ(h.part<PrintExportCommands>().printDialog()->settings().leftCm, 3.5);
    const std::string log = h.experiment().Log().Text();
    // The log writes the amplitude with a point.
    EXPECT_NE(log.find("stimulus amplitude 2.5 nA"), std::string::npos) << log;
}
