// Ending in order on SIGTERM, SIGINT and SIGHUP, and offering at start-up the records of work
// files that a copy ended without closing left behind.

#include "experiment/experiment_state.h"
#include "experiment/left_over_work_files.h"
#include "gui_harness.h"
#include "scratch_folder.h"
#include "termination_signals.h"
#include "work_file_maker.h"
#include "work_file_recovery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::widgets;
using namespace tav::gui::dialogs;
using namespace tav::testing;
namespace fs = std::filesystem;

namespace {

// Points the system's temporary folder, where the window makes its work file, at `folder` for
// as long as it lives.
class TemporaryFolderAt {
public:
    // Keeps any existing TMPDIR before overwriting it, so that the destructor can put it back, or
    // unset it when there was none.
    explicit TemporaryFolderAt(const fs::path& folder) {
        if (const char* was = std::getenv("TMPDIR"))
            previous_ = was;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderAt() {
        if (previous_)
            ::setenv("TMPDIR", previous_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // A copy would restore TMPDIR a second time when it is destroyed.
    TemporaryFolderAt(const TemporaryFolderAt&) = delete;
    TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

private:
    // An empty optional means TMPDIR was not set at all, which is different from a TMPDIR set to
    // an empty string.
    std::optional<std::string> previous_;
};

// Raises `signal` with the window's end requests in place, as the program installs them, and
// waits until it has been handled.
void EndBySignal(GuiHarness& h, int signal) {
    // Stays 0 until the callback runs, since 0 is no signal number.
    int received = 0;
    TerminationSignals endRequests([&](int number) {
        received = number;
        h.window->endOnRequest();
    });
    ASSERT_TRUE(endRequests.installed());
    std::raise(signal);
    QElapsedTimer waited;
    waited.start();
    // Events are processed in 50 ms slices for at most 5 s. If that time runs out, received is
    // still 0 and the check below reports the mismatch.
    while (received == 0 && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received, signal);
    EXPECT_FALSE(h.window->isVisible());
    // Ending on request asked nothing, not even about unsaved records.
    EXPECT_TRUE(h.script->questions.empty());
}

TEST(TerminationSignals, KeepUnsavedRecordsWithTheirLogForTheNextStart) {
    // Each signal gets its own scratch folder and TMPDIR, so a file left by one pass cannot be
    // offered in the next.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir scratch;
        const TemporaryFolderAt temporary(scratch.path);
        fs::path work;
        {
            GuiHarness h;
            // Two sweeps give the two records that the recovery question must report as "2
            // records".
            h.Sweep();
            h.Sweep();
            work = WorkHeaderOf(h.experiment()).FileName;
            // Checks that the work file really lies under the redirected TMPDIR, because the offer
            // below only searches scratch.path.
            ASSERT_EQ(work.parent_path(), scratch.path);
            EndBySignal(h, signal);
        }
        ASSERT_TRUE(fs::exists(work)) << "a logout never costs recorded sweeps";
        EXPECT_EQ(fs::status(work).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        // The log's name is the work file's full name with ".log" added.
        const fs::path log = work.string() + ".log";
        EXPECT_EQ(fs::status(log).permissions(), fs::perms::owner_read | fs::perms::owner_write);

        GuiHarness next;
        next.script->recoveries = {Prompts::Recovery::Open};
        next.window->offerLeftOverWorkFiles(scratch.path);
        ASSERT_EQ(next.script->recoveryQuestions.size(), 1u);
        EXPECT_TRUE(next.script->recoveryQuestions[0].contains("2 records"));
        EXPECT_EQ(next.experiment().NumRecords(), 2);
        EXPECT_EQ(next.experiment().Log().RecordCount(), 2);
        EXPECT_EQ(next.experiment().Log().Entries().front().text, "new experiment")
            << "the log of the sweeps came back with them";
        // Once Open has loaded the records, neither the old work file nor its log remains.
        EXPECT_FALSE(fs::exists(work));
        EXPECT_FALSE(fs::exists(log));
    }
}

TEST(TerminationSignals, DeleteAWorkFileWithNothingUnsaved) {
    struct Row {
        const char* name;
        int sweeps;
        bool saved;
    };
    // Both rows leave nothing unsaved: one records no sweeps, the other saves two sweeps to
    // kept.tav. SIGTERM must then delete the work file, and nothing is left to offer.
    for (const Row& row : {Row{"nothing recorded", 0, false}, Row{"all saved", 2, true}}) {
        SCOPED_TRACE(row.name);
        TempDir scratch;
        const TemporaryFolderAt temporary(scratch.path);
        GuiHarness h;
        for (int i = 0; i < row.sweeps; ++i)
            h.Sweep();
        if (row.saved) {
            ASSERT_TRUE(h.experiment().Save(scratch.path / "kept.tav").has_value());
        }
        const fs::path work = WorkHeaderOf(h.experiment()).FileName;
        EndBySignal(h, SIGTERM);
        EXPECT_FALSE(fs::exists(work));
        EXPECT_TRUE(FindLeftOverWorkFiles(scratch.path).empty());
    }
}

// A work file of `records` sweeps in `folder`, left as a copy that ended without closing leaves it.
fs::path LeaveWorkFile(const fs::path& folder, int records, int16_t value = 100) {
    WorkFileMaker maker;
    EXPECT_TRUE(maker.Start(folder));
    maker.Commit(records, value, "left");
    return maker.Abandon();
}

class WorkFileRecovery : public ::testing::Test {
protected:
    // Stops at once if the scratch folder has no path, so no test searches an unnamed folder.
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    TempDir scratch;
    // Initialised from scratch, which works only because members are built in declaration order
    // and scratch is declared first.
    const fs::path dir = scratch.path;
};

TEST_F(WorkFileRecovery, OpenLoadsTheRecordsAsUnsavedAndRemovesTheOldFile) {
    const fs::path left = LeaveWorkFile(dir, 2, 321);
    GuiHarness h;
    h.script->recoveries = {Prompts::Recovery::Open};
    h.window->offerLeftOverWorkFiles(dir);

    ASSERT_EQ(h.script->recoveryQuestions.size(), 1u);
    EXPECT_TRUE(h.script->recoveryQuestions[0].contains("2 records"));
    EXPECT_FALSE(fs::exists(left));
    Experiment& s = h.experiment();
    EXPECT_EQ(WorkHeaderOf(s).NumRecords, 2);
    EXPECT_TRUE(WorkHeaderOf(s).Unsaved) << "the records are in no experiment file";
    // The bare caption shows that the recovered records belong to no named experiment file.
    EXPECT_EQ(h.window->windowTitle().toStdString(), MainWindow::CaptionBase().toStdString());
    h.RunUntilIdle();
    // The redraw run by RunUntilIdle loads the first record, whose first sample is the 321 passed
    // to LeaveWorkFile.
    EXPECT_EQ(s.SampleBuffer()[0], 321);
    EXPECT_EQ(AnalysisBlockOf(s).Ident.substr(0, 4), "left");
    // The new work file counts them on disk already, should this copy end without closing too.
    EXPECT_EQ(fs::file_size(WorkHeaderOf(s).FileName), 512u + 2u * 2560u);
    h.trigger("New Experiment");
    // The records count as unsaved, so starting a new experiment asks before it drops them.
    EXPECT_EQ(h.script->questions, std::vector<QString>{"Un-saved records will be lost! Proceed?"});
}

TEST_F(WorkFileRecovery, DeleteAsksOnceMoreAndLaterKeepsTheFile) {
    struct Row {
        const char* name;
        Prompts::Recovery answer;
        std::deque<bool> confirm;
        bool kept;
    };
    // Delete asks for confirmation once more and Later asks nothing. The number of questions asked
    // therefore always equals the number of confirm answers scripted.
    const Row rows[] = {
        {"delete, confirmed", Prompts::Recovery::Delete, {true}, false},
        {"delete, then No", Prompts::Recovery::Delete, {false}, true},
        {"later", Prompts::Recovery::Later, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path left = LeaveWorkFile(dir, 3);
        GuiHarness h;
        h.script->recoveries = {row.answer};
        h.script->answers = row.confirm;
        h.window->offerLeftOverWorkFiles(dir);
        EXPECT_EQ(h.script->questions.size(), row.confirm.size());
        EXPECT_EQ(fs::exists(left), row.kept);
        EXPECT_EQ(WorkHeaderOf(h.experiment()).NumRecords, 0) << "the fresh experiment stays";
        EXPECT_EQ(FindLeftOverWorkFiles(dir).size(), row.kept ? 1u : 0u);
        // Clears any file that was kept, so the next row finds only its own left-over file.
        fs::remove(left);
    }
}

TEST_F(WorkFileRecovery, EmptyFilesGoQuietlyAndOneOpenedFileLeavesTheOthers) {
    // The empty file goes without any question. Two Open answers are scripted but only one
    // question comes, because once a file is opened the other one waits for a later start.
    const fs::path empty = LeaveWorkFile(dir, 0);
    const fs::path first = LeaveWorkFile(dir, 1);
    const fs::path second = LeaveWorkFile(dir, 1);
    GuiHarness h;
    h.script->recoveries = {Prompts::Recovery::Open, Prompts::Recovery::Open};
    h.window->offerLeftOverWorkFiles(dir);
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_EQ(h.script->recoveryQuestions.size(), 1u);
    // Adding the two bools counts how many of the files still exist.
    EXPECT_EQ(fs::exists(first) + fs::exists(second), 1) << "one opened, one left for later";
    EXPECT_EQ(WorkHeaderOf(h.experiment()).NumRecords, 1);
}

TEST_F(WorkFileRecovery, OpenGivesBackRecordsTheHeaderDidNotCountYet) {
    // A kill between a record's write and the header's: the header counts one record fewer.
    WorkFileMaker maker;
    ASSERT_TRUE(maker.Start(dir));
    maker.Commit(3, 200, "left");
    // Lowers the header's count to 2 below the 3 records written, as an end between a record's
    // write and the header's update leaves it.
    maker.SayRecords(2);
    const fs::path left = maker.Abandon();
    GuiHarness h;
    h.script->recoveries = {Prompts::Recovery::Open};
    h.window->offerLeftOverWorkFiles(dir);
    ASSERT_EQ(h.script->recoveryQuestions.size(), 1u);
    EXPECT_TRUE(h.script->recoveryQuestions[0].contains("3 records"));
    EXPECT_EQ(h.experiment().NumRecords(), 3);
    EXPECT_FALSE(fs::exists(left)) << "removed only once all three are in the new work file";
}

TEST_F(WorkFileRecovery, AWorkFileInUseIsNotOffered) {
    // This maker is never abandoned, so its work file is still in use: it is neither offered nor
    // deleted.
    WorkFileMaker running;
    ASSERT_TRUE(running.Start(dir));
    GuiHarness h;
    h.window->offerLeftOverWorkFiles(dir);
    EXPECT_TRUE(h.script->recoveryQuestions.empty());
    EXPECT_TRUE(fs::exists(running.header.FileName));
}

} // namespace
