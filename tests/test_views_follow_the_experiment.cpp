// Each view shows what the experiment holds after whatever changed it: the drug and ion memo,
// the Comments box and the caption after New, Load and recovery, and the log window after a
// recovery.

#include "experiment/experiment_state.h"
#include "gui_harness.h"

#include "dialogs/log_viewer.h"
#include "scratch_folder.h"
#include "work_file_maker.h"

#include "files/work_file.h"
#include "files/work_file_log.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::widgets;
using namespace tav::testing;

namespace {

QString Memo(GuiHarness& h) {
    return h.control<QPlainTextEdit>("Drug and ion status").toPlainText();
}

} // namespace

TEST(ViewsFollowTheExperiment, TheDrugAndIonMemoShowsTheIonsAfterNewAndLoad) {
    TempDir scratch;
    const QString saved = QString::fromStdString((scratch.path / "normal.tav").string());
    GuiHarness h;
    const QString normal = Memo(h);
    h.script->files.push_back(saved);
    h.trigger("Save Experiment..");

    const struct {
        const char* command;
        std::deque<QString> files;
    } rows[] = {{"New Experiment", {}}, {"Load Experiment...", {saved}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        h.experiment().SetIons(std::vector<TypedIon>{{Ion::K, "12.5"}});
        h.window->tick();
        ASSERT_TRUE(Memo(h).contains("[K]= 12.5 mM")) << Memo(h).toStdString();
        h.script->files = row.files;
        h.trigger(row.command);
        EXPECT_EQ(Memo(h), normal);
    }
}

TEST(ViewsFollowTheExperiment, TheCommentLineComesBackOnLoad) {
    TempDir scratch;
    const QString saved = QString::fromStdString((scratch.path / "group3.tav").string());
    GuiHarness h;
    QLineEdit& comments = h.control<QLineEdit>("Comments");
    const QString fresh = comments.text();
    comments.setText("Group 3, frog Ringer");
    h.Sweep();
    h.script->files.push_back(saved);
    h.trigger("Save Experiment..");
    h.trigger("New Experiment");
    ASSERT_EQ(comments.text(), fresh);

    h.script->files.push_back(saved);
    h.trigger("Load Experiment...");
    EXPECT_EQ(comments.text(), "Group 3, frog Ringer");
    EXPECT_EQ(WorkHeaderOf(h.experiment()).IdentLine, "Group 3, frog Ringer");
    // Saved again, the file keeps the line rather than the default.
    const QString again = QString::fromStdString((scratch.path / "again.tav").string());
    h.script->files.push_back(again);
    h.trigger("Save Experiment..");
    h.trigger("New Experiment");
    h.script->files.push_back(again);
    h.trigger("Load Experiment...");
    EXPECT_EQ(comments.text(), "Group 3, frog Ringer");
}

TEST(ViewsFollowTheExperiment, TheCommentLineComesBackOnRecovery) {
    TempDir scratch;
    {
        WorkFileMaker maker;
        ASSERT_TRUE(maker.Start(scratch.path));
        maker.header.IdentLine = "Tuesday's class";
        maker.Commit(2);
        maker.Abandon();
    }
    GuiHarness h;
    h.script->recoveries = {Prompts::Recovery::Open};
    h.window->offerLeftOverWorkFiles(scratch.path);
    ASSERT_EQ(h.experiment().NumRecords(), 2);
    EXPECT_EQ(h.control<QLineEdit>("Comments").text(), "Tuesday's class");
    EXPECT_EQ(h.window->windowTitle(), MainWindow::CaptionBase());
}

// A copy that ended without closing leaves its records and, beside them, its log: the recovered
// experiment's log window tells what was done before the crash.
TEST(ViewsFollowTheExperiment, TheLogIsRecoveredWithTheRecords) {
    TempDir scratch;
    {
        GuiHarness crashed;
        crashed.script->onDialog = [](QDialog& drug) {
            FindControl<QLineEdit>(drug, "Concentration").setText("2e-6 M");
            return int(QDialog::Accepted);
        };
        crashed.trigger("Tubocurarine");
        crashed.Sweep();
        crashed.Sweep();
        // What the disk holds at the crash: the work file and the log kept beside it.
        const std::filesystem::path work = WorkHeaderOf(crashed.experiment()).FileName;
        ASSERT_TRUE(std::filesystem::exists(WorkFileLogPath(work)));
        std::filesystem::copy_file(work, scratch.path / work.filename());
        std::filesystem::copy_file(WorkFileLogPath(work),
                                   WorkFileLogPath(scratch.path / work.filename()));
    }
    GuiHarness h;
    h.script->recoveries = {Prompts::Recovery::Open};
    h.window->offerLeftOverWorkFiles(scratch.path);
    ASSERT_EQ(h.experiment().NumRecords(), 2);
    h.trigger("Experiment Log");
    const QString log =
        FindControl<QPlainTextEdit>(h.part<gui::dialogs::LogViewer>(), "Experiment log")
            .toPlainText();
    EXPECT_TRUE(log.contains("tubocurarine")) << log.toStdString();
    EXPECT_EQ(log.count("recorded"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("recovered 2 records")) << log.toStdString();
    EXPECT_TRUE(scratch.Names().empty()) << "the left-over file and its log are gone";
}
