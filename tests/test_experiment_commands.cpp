// Load Experiment and Save Experiment from the File menu: the question about unsaved records,
// the caption, Unsaved, a fresh experiment after a load, and what a cancelled or failed command
// leaves.

#include "gui_harness.h"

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
    ASSERT_EQ(h.experiment().WorkHeader().NumRecords, 2);
    ASSERT_TRUE(h.experiment().WorkHeader().Unsaved);

    h.script->files.push_back(path);
    h.trigger("Save Experiment..");
    EXPECT_EQ(h.script->fileTitles, std::vector<QString>{"Save Experiment"});
    EXPECT_TRUE(h.script->questions.empty()) << "saving asks nothing";
    EXPECT_TRUE(h.script->warnings.empty());
    EXPECT_EQ(w.windowTitle(), Caption + path);
    EXPECT_FALSE(h.experiment().WorkHeader().Unsaved);
    EXPECT_EQ(h.experiment().loopState(), LoopState::ShowRecord);
    EXPECT_EQ(std::filesystem::file_size(path.toStdString()), 512u + 2u * 2560u);
    h.RunUntilIdle();
    const std::vector<int16_t> second(h.experiment().SampleBuffer().begin(),
                                      h.experiment().SampleBuffer().begin() + 1024);

    // A drug, a magnified display and a new record, all of which the load discards.
    h.experiment().Model().Tub.Conc = 1e-6f;
    h.part<DisplayController>().model().strips[0].xMax = 100;
    h.Sweep();
    const std::string oldWorkFile = h.experiment().WorkHeader().FileName;

    h.script->answers.push_back(true);
    h.script->files.push_back(path);
    h.trigger("Load Experiment...");
    EXPECT_EQ(h.script->questions, std::vector<QString>{Unsaved});
    EXPECT_EQ(h.script->fileTitles.back(), "Load Experiment");
    EXPECT_TRUE(h.script->warnings.empty());
    EXPECT_EQ(w.windowTitle(), Caption + path);
    EXPECT_FALSE(h.experiment().WorkHeader().Unsaved);
    EXPECT_NE(h.experiment().WorkHeader().FileName, oldWorkFile) << "a new work file";
    EXPECT_EQ(h.experiment().WorkHeader().NumRecords, 2);
    EXPECT_EQ(h.experiment().Model().Tub.Conc, 0.0f);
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
    EXPECT_EQ(h.experiment().WorkHeader().NumRecords, 1);
    EXPECT_TRUE(h.experiment().WorkHeader().Unsaved);
}

TEST(ExperimentCommands, CancelledOrFailedCommandsKeepTheExperiment) {
    QTemporaryDir dir;
    GuiHarness h;
    auto& w = *h.window;
    h.Sweep();
    h.experiment().Model().Tub.Conc = 1e-6f;

    // Cancelling the save dialog still shows the selected record again.
    h.trigger("Save Experiment..");
    EXPECT_EQ(h.experiment().loopState(), LoopState::ShowRecord);
    EXPECT_EQ(w.windowTitle(), Caption);
    EXPECT_TRUE(h.experiment().WorkHeader().Unsaved);
    h.RunUntilIdle();

    // A save that cannot be written is no success.
    h.script->files.push_back(dir.filePath("missing/run.tav"));
    h.trigger("Save Experiment..");
    ASSERT_EQ(h.script->warnings.size(), 1u);
    EXPECT_TRUE(h.script->warnings[0].startsWith(" Experiment not saved to "));
    EXPECT_EQ(w.windowTitle(), Caption);
    EXPECT_TRUE(h.experiment().WorkHeader().Unsaved);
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
    EXPECT_EQ(h.experiment().WorkHeader().NumRecords, 1);
    EXPECT_TRUE(h.experiment().WorkHeader().Unsaved);
    EXPECT_EQ(h.experiment().Model().Tub.Conc, 1e-6f);
}
