// Exports and the log from the window: records as CSV, the display as PNG and SVG, the readout
// and the display on the clipboard, and the experiment log's window.

#include "experiment/experiment_state.h"
#include "failing_folder_sync.h"
#include "gui_harness.h"

#include "dialogs/drug_dialog.h"
#include "dialogs/log_viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::dialogs;
using namespace tav::testing;

namespace {

// Returns an empty string when the file cannot be opened, so a file never written reads as empty
// instead of failing.
QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Menus are found by their full text, & included. Each separator becomes "-", so the grouping of
// items can be checked too.
QStringList MenuItems(MainWindow& w, const QString& menu) {
    QStringList items;
    for (QAction* top : w.menuBar()->actions())
        if (top->text() == menu && top->menu())
            for (QAction* item : top->menu()->actions())
                items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return items;
}

// Two nerve sweeps; the display shows record 2 alone.
void TwoSweeps(GuiHarness& h) {
    h.control<QRadioButton>("Stimulate Nerve").setChecked(true);
    h.Sweep();
    h.Sweep();
}

} // namespace

TEST(ExportMenus, OfferTheExportsCopiesAndTheLog) {
    GuiHarness h;
    const QStringList file = MenuItems(*h.window, "&File");
    // The export items follow Save, after a separator.
    const auto save = file.indexOf("&Save Experiment..");
    ASSERT_GE(save, 0);
    EXPECT_EQ(file.mid(save + 1, 3),
              (QStringList{"-", "&Export Records as CSV...", "Export &Display as Image..."}));
    EXPECT_EQ(MenuItems(*h.window, "&Edit"), (QStringList{"Copy &Readout", "Copy &Display"}));
    EXPECT_TRUE(MenuItems(*h.window, "&View").contains("Experiment &Log"));
}

// Choice 0 exports the record shown, 1 exports all records and 2 cancels. The header has one
// voltage column per exported record, named by its number.
TEST(ExportRecords, AsksWhichRecordsWhenTheDisplayShowsFewerThanAll) {
    QTemporaryDir dir;
    GuiHarness h;
    TwoSweeps(h);
    struct Row {
        const char* name;
        int choice;
        QString header; // empty: nothing written
    };
    const std::vector<Row> rows = {
        {"shown", 0, "time_ms,vm_mV_2"},
        {"all", 1, "time_ms,vm_mV_1,vm_mV_2"},
        {"cancelled", 2, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QString(row.name) + ".csv");
        h.script->choices = {row.choice};
        h.script->files = {path};
        h.trigger("Export Records as CSV...");
        EXPECT_EQ(h.script->choiceQuestions.back(),
                  "Export the 1 record shown on the display, or all 2 records?");
        if (row.header.isEmpty()) {
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        const QStringList lines = ReadText(path).split('\n');
        ASSERT_EQ(lines.size(), 1 + 1 + 1024 + 1); // title, header, rows, the empty rest
        EXPECT_EQ(lines[0], "# Experiment: not saved; comments: Put Name/Group/Experiment info. "
                            "here");
        EXPECT_EQ(lines[1], row.header);
        // The time column runs from 0 in steps of 0.01.
        EXPECT_TRUE(lines[2].startsWith("0,"));
        EXPECT_TRUE(lines[3].startsWith("0.01,"));
    }
    EXPECT_TRUE(h.script->warnings.empty());
}

// A folder at the chosen path refuses the write; the warning says so and the folder stays.
TEST(ExportRecords, AFailedWriteIsToldAndLeavesTheEarlierFile) {
    QTemporaryDir dir;
    GuiHarness h;
    TwoSweeps(h);
    const QString folder = dir.filePath("taken");
    std::filesystem::create_directory(folder.toStdString());
    h.script->choices = {1};
    h.script->files = {folder};
    h.trigger("Export Records as CSV...");
    ASSERT_EQ(h.script->warnings.size(), 1u);
    EXPECT_EQ(h.script->warnings[0], " Records not exported to " + folder +
                                         ": it is a folder. Any earlier file of that name is "
                                         "unchanged. ");
    EXPECT_TRUE(std::filesystem::is_directory(folder.toStdString()));
}

// The failing sync lasts only for the braces, so only the export meets it. The file is written,
// and the warning calls it exported but not confirmed, without calling anything unchanged.
TEST(ExportRecords, AFolderNotFlushedIsToldAsSavedButNotConfirmed) {
    QTemporaryDir dir;
    GuiHarness h;
    TwoSweeps(h);
    const QString path = dir.filePath("records.csv");
    h.script->choices = {1};
    h.script->files = {path};
    {
        const FailingFolderSync failing;
        h.trigger("Export Records as CSV...");
    }
    ASSERT_EQ(h.script->warnings.size(), 1u);
    const QString& told = h.script->warnings[0];
    EXPECT_TRUE(told.startsWith(" Records exported to " + path +
                                ", but it is not confirmed on "
                                "disk: "))
        << told.toStdString();
    EXPECT_FALSE(told.contains("unchanged"));
    EXPECT_TRUE(ReadText(path).startsWith("# Experiment: "));
}

// The exported figure as a report needs it: drawn at twice the screen's pixels for PNG, named
// after the experiment and the record, in the display's trace colours, and never naming the
// temporary work file.
TEST(ExportDisplay, ThePngIsTheLabelledFigureAtTwiceTheScreensPixels) {
    QTemporaryDir dir;
    GuiHarness h;
    TwoSweeps(h);
    const QString path = dir.filePath("display.png");
    h.script->files = {path};
    h.trigger("Export Display as Image...");
    EXPECT_TRUE(h.script->warnings.empty());
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    // The image is twice the canvas in each direction.
    EXPECT_EQ(saved.size(), 2 * h.canvas().size());
    int blue = 0;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x)
            blue += (saved.pixel(x, y) & 0xFFFFFF) == 0x0000FF;
    EXPECT_GT(blue, saved.width()) << "the selected record in blue";
    const QByteArray bytes = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The raw bytes must not contain the work file's name anywhere, metadata included.
    EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(WorkHeaderOf(h.experiment()).FileName)));
}

TEST(ExportDisplay, TheSvgNamesTheExperimentAndRecordInTheTracesColours) {
    QTemporaryDir dir;
    GuiHarness h;
    // With auto erase off, record 2 stays drawn when record 1 is shown over it, which makes two
    // records shown.
    h.control<QCheckBox>("Display Auto Erase").setChecked(false);
    TwoSweeps(h);
    // Record 1 shown over record 2: the figure reads record 2 last, the display shows record 1.
    h.trigger("Previous Record");
    h.RunUntilIdle();
    // A copy of the samples taken before the export, to check below that exporting leaves them
    // unchanged.
    const std::vector<int16_t> before(h.experiment().SampleBuffer().begin(),
                                      h.experiment().SampleBuffer().end());
    const QString path = dir.filePath("display.svg");
    h.script->files = {path};
    h.trigger("Export Display as Image...");
    EXPECT_TRUE(h.script->warnings.empty());
    const QString unsaved = ReadText(path);
    EXPECT_TRUE(unsaved.contains("<svg")) << unsaved.left(200).toStdString();
    EXPECT_TRUE(unsaved.contains("unsaved experiment, record 1 (2 records shown)"));
    EXPECT_TRUE(unsaved.contains("1.0 ms"));    // the time bar's label
    EXPECT_TRUE(unsaved.contains("   10  mV")); // the amplitude bar's label
    EXPECT_TRUE(unsaved.contains(R"(stroke="#0000ff")")) << "the selected record in blue";
    EXPECT_TRUE(unsaved.contains(R"(stroke="#00ffff")")) << "the overlay in aqua";
    const QString workFile = QString::fromStdString(WorkHeaderOf(h.experiment()).FileName);
    // Neither the work file's full path nor its bare file name may appear.
    EXPECT_FALSE(unsaved.contains(workFile));
    EXPECT_FALSE(unsaved.contains(QFileInfo(workFile).fileName()));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), h.experiment().SampleBuffer().begin()));

    const QString experiment = dir.filePath("practical-3.tav");
    // Files are answered in order: the first goes to the save dialog, the second to the export.
    h.script->files = {experiment, path};
    h.trigger("Save Experiment..");
    h.RunUntilIdle();
    h.trigger("Export Display as Image...");
    const QString saved = ReadText(path);
    EXPECT_TRUE(saved.contains("practical-3.tav, record ")) << saved.left(400).toStdString();
    EXPECT_FALSE(saved.contains(dir.path())) << "the name without its folder";
}

// Copying the readout with no record shown warns and leaves the clipboard untouched. Later copies
// head the two readout lines with the record, then with its label once one is set.
TEST(Copy, TheReadoutAndTheDisplayGoToTheClipboard) {
    GuiHarness h;
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText("before");
    h.trigger("Copy Readout"); // no record yet: nothing to copy
    ASSERT_EQ(h.script->warnings.size(), 1u);
    EXPECT_EQ(h.script->warnings[0], " There is no readout to copy: show a record first. ");
    EXPECT_EQ(clipboard->text(), "before");

    TwoSweeps(h);
    h.trigger("Copy Readout");
    const QStringList memo = h.control<QPlainTextEdit>("Cursor readout").toPlainText().split('\n');
    ASSERT_EQ(memo.size(), 2);
    // Each memo line is trimmed before it is joined under the "Record 2" heading.
    EXPECT_EQ(clipboard->text(), "Record 2\n" + memo[0].trimmed() + "\n" + memo[1].trimmed())
        << "the readout names the record it measures";

    h.control<QLineEdit>("Record ident").setText("Tub 2e-6");
    // Return commits the label, and the loop runs to idle before the readout is copied.
    PressKey(h.control<QLineEdit>("Record ident"), Qt::Key_Return);
    h.RunUntilIdle();
    h.trigger("Copy Readout");
    EXPECT_TRUE(clipboard->text().startsWith("Record 2: Tub 2e-6\nT= "))
        << clipboard->text().toStdString();

    h.trigger("Copy Display");
    // The clipboard image is converted to RGB32 so it compares with the canvas in the same pixel
    // format.
    EXPECT_EQ(clipboard->image().convertToFormat(QImage::Format_RGB32), h.canvas());
}

// The log window opens on the current log and, while open, picks up new entries at the window's
// next tick. The drug is applied before the first sweep, so its line carries record 1.
TEST(LogWindow, ShowsTheLogAndFollowsIt) {
    GuiHarness h;
    h.trigger("Experiment Log");
    LogViewer* viewer = (&h.part<LogViewer>());
    ASSERT_TRUE(viewer->isVisible());
    EXPECT_TRUE(FindControl<QPlainTextEdit>(*viewer, "Experiment log")
                    .toPlainText()
                    .endsWith("  record 1  new experiment\n"));
    EXPECT_FALSE(FindControl<QLabel>(*viewer, "Why the log was not taken over").isVisible());

    // Answers the drug dialog by filling in its concentration and accepting it.
    h.script->onDialog = [&](QDialog&) {
        FindControl<QLineEdit>(h.part<DrugDialog>(), "Concentration").setText("2e-6 M");
        return int(QDialog::Accepted);
    };
    h.trigger("Tubocurarine");
    TwoSweeps(h);
    h.window->tick(); // an idle tick brings the open log window up to date
    const QString text = FindControl<QPlainTextEdit>(*viewer, "Experiment log").toPlainText();
    EXPECT_TRUE(text.contains("  record 1  tubocurarine 2E-6 M\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("  record 2  recorded\n")) << text.toStdString();
}

// A log telling of 7 records beside a file holding 2 is refused at load with one warning. The
// viewer then shows the refused text and the reason label, and the experiment's fresh log ends
// with the load entry for record 3.
TEST(LogWindow, ALogBesideALoadedFileThatDoesNotBelongIsShownWithAWarning) {
    QTemporaryDir dir;
    const QString path = dir.filePath("run.tav");
    GuiHarness h;
    TwoSweeps(h);
    h.script->files = {path};
    h.trigger("Save Experiment..");
    ASSERT_TRUE(QFile::exists(dir.filePath("run.log")));
    // Overwrites the saved log with a single entry for record 7, which disagrees with the file's 2
    // records.
    std::ofstream(dir.filePath("run.log").toStdString()) << "09:00:00  record 7  recorded\n";

    h.script->files = {path};
    h.trigger("Load Experiment...");
    ASSERT_EQ(h.script->warnings.size(), 1u);
    EXPECT_TRUE(h.script->warnings[0].contains("tells of 7 records, but the experiment file "
                                               "holds 2"))
        << h.script->warnings[0].toStdString();
    EXPECT_EQ(h.experiment().NumRecords(), 2);
    h.trigger("Experiment Log");
    LogViewer* viewer = (&h.part<LogViewer>());
    EXPECT_TRUE(FindControl<QLabel>(*viewer, "Why the log was not taken over").isVisible());
    EXPECT_EQ(FindControl<QPlainTextEdit>(*viewer, "Log not taken over").toPlainText(),
              "09:00:00  record 7  recorded\n");
    EXPECT_TRUE(FindControl<QPlainTextEdit>(*viewer, "Experiment log")
                    .toPlainText()
                    .endsWith("  record 3  loaded run.tav, 2 records\n"));
}
