// Load Experiment and Save Experiment from the File menu: the question about unsaved records,
// the caption, Unsaved, a fresh experiment after a load, and what a cancelled or failed command
// leaves.

#include "experiment/experiment_state.h"
#include "gui_harness.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::dialogs;
using namespace tav::testing;

namespace {

const QString Caption = QStringLiteral("The Virtual TAV V2.1a/32 : ");
const QString Unsaved = QStringLiteral("Un-saved records will be lost! Proceed?");

} // namespace

TEST(ExperimentCommands, SaveThenLoadStartsAFreshExperimentWithTheRecords) {
    QTemporaryDir dir;
    const QString path = dir.filePath("run.tav");
    GuiHarness h;
    auto& w = *h.window;
    h.control<QRadioButton>("Stimulate Nerve").setChecked(true);
    h.Sweep();
    h.Sweep();
    ASSERT_EQ(WorkHeaderOf(h.experiment()).NumRecords, 2);
    ASSERT_TRUE(WorkHeaderOf(h.experiment()).Unsaved);

    h.script->files.push_back(path);
    h.trigger("Save Experiment..");
    EXPECT_EQ(h.script->fileTitles, std::vector<QString>{"Save Experiment"});
    EXPECT_TRUE(h.script->questions.empty()) << "saving asks nothing";
    EXPECT_TRUE(h.script->warnings.empty());
    EXPECT_EQ(w.windowTitle(), Caption + path);
    EXPECT_FALSE(WorkHeaderOf(h.experiment()).Unsaved);
    EXPECT_EQ(h.experiment().loopState(), LoopState::ShowRecord);
    EXPECT_EQ(std::filesystem::file_size(path.toStdString()), 512u + 2u * 2560u);
    h.RunUntilIdle();
    const std::vector<int16_t> second(h.experiment().SampleBuffer().begin(),
                                      h.experiment().SampleBuffer().begin() + 1024);

    // A drug, a magnified display and a new record, all of which the load discards.
    ModelOf(h.experiment()).Tub.Conc = 1e-6f;
    h.part<DisplayController>().model().strips[0].xMax = 100;
    h.Sweep();
    const std::string oldWorkFile = WorkHeaderOf(h.experiment()).FileName;

    h.script->answers.push_back(true);
    h.script->files.push_back(path);
    h.trigger("Load Experiment...");
    EXPECT_EQ(h.script->questions, std::vector<QString>{Unsaved});
    EXPECT_EQ(h.script->fileTitles.back(), "Load Experiment");
    EXPECT_TRUE(h.script->warnings.empty());
    EXPECT_EQ(w.windowTitle(), Caption + path);
    EXPECT_FALSE(WorkHeaderOf(h.experiment()).Unsaved);
    EXPECT_NE(WorkHeaderOf(h.experiment()).FileName, oldWorkFile) << "a new work file";
    EXPECT_EQ(WorkHeaderOf(h.experiment()).NumRecords, 2);
    EXPECT_EQ(ModelOf(h.experiment()).Tub.Conc, 0.0f);
    EXPECT_EQ(h.part<DisplayController>().model().strips[0].xMax, 1023.0f);
    EXPECT_EQ(h.control<QScrollBar>("Record").maximum(), 2);
    EXPECT_EQ(h.control<QScrollBar>("Record").value(), 1);

    // The records are those saved: record 2 shows the samples it had.
    h.control<QScrollBar>("Record").setValue(2);
    h.RunUntilIdle();
    EXPECT_TRUE(std::equal(second.begin(), second.end(), h.experiment().SampleBuffer().begin()));

    // Nothing is unsaved now, so New Experiment asks nothing.
    h.trigger("New Experiment");
    EXPECT_EQ(h.script->questions.size(), 1u);
}

TEST(ExperimentCommands, LoadAsksOnlyAboutUnsavedRecords) {
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.tav");
    GuiHarness h;
    auto& w = *h.window;

    // Nothing unsaved: no question; an empty file loads as "No Records ".
    h.script->files.push_back(path);
    h.trigger("Save Experiment..");
    h.script->files.push_back(path);
    h.trigger("Load Experiment...");
    EXPECT_TRUE(h.script->questions.empty());
    EXPECT_EQ(w.windowTitle(), Caption + path);
    EXPECT_EQ(h.control<QScrollBar>("Record").maximum(), 1);

    // No leaves the experiment as it was, without a file dialog.
    h.Sweep();
    const auto dialogs = h.script->fileTitles.size();
    h.script->answers.push_back(false);
    h.script->files.push_back(path);
    h.trigger("Load Experiment...");
    EXPECT_EQ(h.script->questions, std::vector<QString>{Unsaved});
    EXPECT_EQ(h.script->fileTitles.size(), dialogs);
    EXPECT_EQ(WorkHeaderOf(h.experiment()).NumRecords, 1);
    EXPECT_TRUE(WorkHeaderOf(h.experiment()).Unsaved);
}

TEST(ExperimentCommands, CancelledOrFailedCommandsKeepTheExperiment) {
    QTemporaryDir dir;
    GuiHarness h;
    auto& w = *h.window;
    h.Sweep();
    ModelOf(h.experiment()).Tub.Conc = 1e-6f;

    // Cancelling the save dialog still shows the selected record again.
    h.trigger("Save Experiment..");
    EXPECT_EQ(h.experiment().loopState(), LoopState::ShowRecord);
    EXPECT_EQ(w.windowTitle(), Caption);
    EXPECT_TRUE(WorkHeaderOf(h.experiment()).Unsaved);
    h.RunUntilIdle();

    // A save that cannot be written is no success.
    h.script->files.push_back(dir.filePath("missing/run.tav"));
    h.trigger("Save Experiment..");
    ASSERT_EQ(h.script->warnings.size(), 1u);
    EXPECT_TRUE(h.script->warnings[0].startsWith(" Experiment not saved to "));
    EXPECT_EQ(w.windowTitle(), Caption);
    EXPECT_TRUE(WorkHeaderOf(h.experiment()).Unsaved);
    EXPECT_EQ(h.experiment().loopState(), LoopState::ShowRecord);
    h.RunUntilIdle();

    // A file that is no experiment is refused before anything is discarded; so is a cancelled
    // or missing one.
    const QString junk = dir.filePath("junk.tav");
    std::ofstream(junk.toStdString()) << "not an experiment";
    h.script->files = {junk, QString(), dir.filePath("absent.tav")};
    for (int i = 0; i < 3; ++i)
        h.trigger("Load Experiment...");
    ASSERT_EQ(h.script->warnings.size(), 3u);
    EXPECT_TRUE(h.script->warnings[1].contains("junk.tav cannot be loaded"));
    EXPECT_EQ(h.script->warnings[2], " File does not exist ");
    EXPECT_EQ(w.windowTitle(), Caption);
    EXPECT_EQ(WorkHeaderOf(h.experiment()).NumRecords, 1);
    EXPECT_TRUE(WorkHeaderOf(h.experiment()).Unsaved);
    EXPECT_EQ(ModelOf(h.experiment()).Tub.Conc, 1e-6f);
}

// A save runs beside the window: meanwhile the records can be viewed, every command that would
// change them is refused with a message naming the file, and closing asks; the save then ends
// as before, on the record that was selected.
TEST(ExperimentCommands, ASaveRunsBesideTheWindowWhichRefusesChangesMeanwhile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("beside.tav");
    GuiHarness h;
    h.control<QRadioButton>("Stimulate Nerve").setChecked(true);
    for (int n = 0; n < 3; ++n)
        h.Sweep();
    h.control<QScrollBar>("Record").setValue(1);
    h.RunUntilIdle();

    h.script->files.push_back(path);
    h.action("Save Experiment..").trigger(); // not waited for
    ASSERT_TRUE(h.window->fileWorkRunning());
    EXPECT_TRUE(WorkHeaderOf(h.experiment()).Unsaved);
    const auto* progress = h.window->findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->labelText(), "Saving the experiment to " + path + "...");
    EXPECT_EQ(progress->accessibleName(), "Save progress");
    const QString wait = "Please wait until the experiment is saved to " + path + ".";
    const auto fileDialogs = h.script->fileTitles.size();
    for (const char* command : {"Save Experiment..", "Load Experiment...", "New Experiment",
                                "Open Scenario...", "Remove All Drugs", "Ions"}) {
        SCOPED_TRACE(command);
        h.script->warnings.clear();
        h.action(command).trigger();
        EXPECT_EQ(h.script->warnings, std::vector<QString>{wait});
    }
    h.script->warnings.clear();
    h.control<QAbstractButton>("Do Sweep").click();
    EXPECT_EQ(h.script->warnings, std::vector<QString>{wait});
    h.script->warnings.clear();
    EXPECT_EQ(h.script->fileTitles.size(), fileDialogs) << "no file dialog opened";
    EXPECT_TRUE(h.script->questions.empty());
    EXPECT_EQ(h.experiment().NumRecords(), 3);
    EXPECT_EQ(ModelOf(h.experiment()).Tub.Conc, 0.0f);

    // The records can still be stepped through and shown.
    h.RunUntilIdle();
    h.action("Next Record").trigger(); // the save is not waited for
    h.RunUntilIdle();
    EXPECT_EQ(h.control<QScrollBar>("Record").value(), 2);

    // Closing asks; No keeps the window and the save goes on.
    h.script->answers.push_back(false);
    EXPECT_FALSE(h.window->close());
    ASSERT_EQ(h.script->questions.size(), 1u);
    EXPECT_EQ(h.script->questions[0],
              "The experiment is being saved to " + path + ". Exit Program once it is saved?");
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_TRUE(h.window->fileWorkRunning());

    // The window takes the save in by itself.
    QElapsedTimer waited;
    waited.start();
    while (h.window->fileWorkRunning() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(h.window->fileWorkRunning());
    EXPECT_EQ(h.window->findChild<QProgressDialog*>(), nullptr);
    EXPECT_FALSE(WorkHeaderOf(h.experiment()).Unsaved);
    EXPECT_EQ(h.window->windowTitle(), Caption + path);
    EXPECT_EQ(std::filesystem::file_size(path.toStdString()), 512u + 3u * 2560u);
    EXPECT_TRUE(std::filesystem::exists(dir.filePath("beside.log").toStdString()));
    EXPECT_EQ(h.experiment().loopState(), LoopState::ShowRecord);
    h.RunUntilIdle();
    EXPECT_EQ(h.control<QScrollBar>("Record").value(), 2) << "the record viewed stays selected";
    EXPECT_TRUE(h.script->warnings.empty());
    h.Sweep();
    EXPECT_EQ(h.experiment().NumRecords(), 4) << "sweeps go on once saved";
}

// Closing during a save: Yes closes once the records are saved, asking nothing more; the system's
// request to end waits for the save, and the saved records leave no work file behind.
TEST(ExperimentCommands, ClosingWaitsForTheSave) {
    QTemporaryDir dir;
    for (const bool systemRequest : {false, true}) {
        SCOPED_TRACE(systemRequest);
        const QString path = dir.filePath(systemRequest ? "ended.tav" : "closed.tav");
        GuiHarness h;
        h.Sweep();
        const std::string workFile = WorkHeaderOf(h.experiment()).FileName;
        h.script->files.push_back(path);
        h.action("Save Experiment..").trigger();
        ASSERT_TRUE(h.window->fileWorkRunning());
        if (systemRequest) {
            h.window->endOnRequest();
        } else {
            EXPECT_FALSE(h.window->close());
            QElapsedTimer waited;
            waited.start();
            while (h.window->isVisible() && waited.elapsed() < 10000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_EQ(h.script->questions.size(), 1u) << "asked once";
        }
        EXPECT_FALSE(h.window->isVisible());
        EXPECT_FALSE(h.window->fileWorkRunning());
        EXPECT_EQ(std::filesystem::file_size(path.toStdString()), 512u + 2560u);
        EXPECT_FALSE(std::filesystem::exists(workFile)) << "nothing unsaved is kept";
    }
}

// A load runs beside the window too, refusing sweeps until the records are in.
TEST(ExperimentCommands, ALoadRunsBesideTheWindow) {
    QTemporaryDir dir;
    const QString path = dir.filePath("two.tav");
    GuiHarness h;
    h.Sweep();
    h.Sweep();
    h.script->files.push_back(path);
    h.trigger("Save Experiment..");

    h.script->files.push_back(path);
    h.action("Load Experiment...").trigger();
    ASSERT_TRUE(h.window->fileWorkRunning());
    h.control<QAbstractButton>("Do Sweep").click();
    EXPECT_EQ(h.script->warnings,
              std::vector<QString>{"Please wait until " + path + " is loaded."});
    h.window->finishFileWork();
    EXPECT_EQ(h.experiment().NumRecords(), 2);
    EXPECT_EQ(h.window->windowTitle(), Caption + path);
    EXPECT_FALSE(WorkHeaderOf(h.experiment()).Unsaved);
    h.RunUntilIdle();
    EXPECT_EQ(h.control<QScrollBar>("Record").maximum(), 2);
    EXPECT_EQ(h.control<QScrollBar>("Record").value(), 1);
}
