// A teacher's scenario in the window: File > Open Scenario and the command line's scenario set
// the bath and stimulus, show the instructions beside the display and lock what the scenario
// locks, through New and Load; Drugs > Drug X applies the unknown drug, whose name the student
// never sees.

#include "experiment/experiment_state.h"
#include "gui_harness.h"
#include "scratch_folder.h"

#include "dialogs/drug_dialog.h"
#include "widgets/prompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tav;
using namespace tav::gui;
using namespace tav::testing;
namespace fs = std::filesystem;

namespace {

// The scenario text most tests here open. It has one key=value per line, and the instructions key
// is repeated to give two lines. The tests expect it to check Stimulate Nerve, keep the amplitude
// as " 7 nA" with its leading space, list Ca at 0.5 mM in the memo, and disable the drug commands,
// Ions and the stimulus controls.
const std::string WhichDrug = "title=Which drug?\n"
                              "instructions=Stimulate the nerve and record a few EPPs.\n"
                              "instructions=Then apply Drug X and record again.\n"
                              "stim=nerve\n"
                              "amplitude= 7 nA\n"
                              "ion=ca=0.5\n"
                              "unknown=neo\n"
                              "lock=drugs\n"
                              "lock=ions\n"
                              "lock=stimulus\n";

// Every name `drug` goes by.
QStringList NamesOf(Drug drug) {
    // The three names come from the drug's table row as Latin-1 text. ExpectNoNameOf searches for
    // each of them, so a drug counts as hidden only if none of its command, menu or dialog names
    // shows.
    const DrugRow& row = RowOf(drug);
    return {QString::fromLatin1(row.commandName), QString::fromLatin1(row.menuCaption),
            QString::fromLatin1(row.dialogName)};
}

// Each test gets a fresh scratch folder and a fresh harness. askedFor holds the label of the last
// drug dialog that AnswerDrugDialog's handler answered.
class ScenarioWindow : public ::testing::Test {
protected:
    // Opens `text` as a scenario through File > Open Scenario.
    void OpenScenario(const std::string& text, const std::string& name = "class.tavs") {
        // The scenario is written into the test's scratch folder, so a later call with the same
        // name replaces the earlier file.
        const fs::path file = dir.path / name;
        WriteAll(file, text);
        // The path is queued on the script, so the file dialog that Open Scenario raises returns
        // it without waiting for a user.
        gui.script->files.push_back(QString::fromStdString(file.string()));
        gui.trigger("Open Scenario...");
        // Pending events are processed so the scenario's effects are in place before the caller
        // checks them.
        gui.RunUntilIdle();
    }

    // The menu commands the student sees (the Drugs menu lists every drug, the hidden one too).
    static QStringList CommandTexts(const MainWindow& window) {
        // Only visible actions are counted, so the hidden Drug X action is left out until a
        // scenario shows it. Texts keep their & access markers, which is why "Dr&ug X..." appears
        // in the comparison below.
        QStringList texts;
        for (QAction* a : window.menuBar()->findChildren<QAction*>())
            if (a->isVisible())
                texts << a->text();
        return texts;
    }

    // What the student reads of the experiment: caption, memo and log.
    QString Visible() {
        return gui.window->windowTitle() + "\n" +
               gui.control<QPlainTextEdit>("Drug and ion status").toPlainText() + "\n" +
               QString::fromStdString(gui.experiment().Log().Text());
    }

    // Each name is escaped and matched as a whole word, ignoring case. A name inside a longer word
    // therefore does not fail the test, and regex characters in a name match literally.
    static void ExpectNoNameOf(Drug drug, const QString& seen) {
        for (const QString& name : NamesOf(drug))
            EXPECT_FALSE(
                seen.contains(QRegularExpression("\\b" + QRegularExpression::escape(name) + "\\b",
                                                 QRegularExpression::CaseInsensitiveOption)))
                << name.toStdString() << " in:\n"
                << seen.toStdString();
    }

    // Answers the next drug dialog with `typed`, remembering the drug it named.
    void AnswerDrugDialog(const QString& typed) {
        // The handler replaces any earlier one and runs for each dialog the script shows. It casts
        // to DrugDialog, so any other kind of dialog throws std::bad_cast.
        gui.script->onDialog = [this, typed](QDialog& d) {
            auto& dialog = dynamic_cast<dialogs::DrugDialog&>(d);
            // The label shows what the student is asked to dose. The Drug X test expects "Drug X"
            // here, not the unknown's name.
            askedFor = FindControl<QLabel>(dialog, "Drug").text();
            FindControl<QLineEdit>(dialog, "Concentration").setText(typed);
            return int(QDialog::Accepted);
        };
    }

    // Members are destroyed in reverse order, so the harness goes before the folder it wrote into.
    TempDir dir;
    GuiHarness gui;
    // Set only by AnswerDrugDialog's handler. It stays empty if no drug dialog is shown, as when
    // the locked command is refused.
    QString askedFor;
};

TEST_F(ScenarioWindow, InstructionsAndStimulusFollowTheScenario) {
    auto& instructions = gui.control<QPlainTextEdit>("Instructions");
    // Before any scenario, the instructions panel and Drug X are hidden. The display width is
    // taken now to check later that the panel leaves it more than half of this.
    EXPECT_FALSE(instructions.isVisibleTo(gui.window.get()));
    EXPECT_FALSE(gui.action("Drug X...").isVisible());
    const int displayWidth = gui.display().width();

    OpenScenario(WhichDrug);
    // Exactly one file dialog, titled Open Scenario, and no warning means the scenario was read
    // whole.
    EXPECT_EQ(gui.script->fileTitles, std::vector<QString>{"Open Scenario"});
    EXPECT_TRUE(gui.script->warnings.empty());
    EXPECT_TRUE(instructions.isVisibleTo(gui.window.get()));
    EXPECT_TRUE(instructions.isReadOnly());
    // The panel shows the title, a blank line, then each instructions line in file order, with no
    // trailing newline.
    EXPECT_EQ(instructions.toPlainText(), "Which drug?\n\nStimulate the nerve and record a few "
                                          "EPPs.\nThen apply Drug X and record again.");
    // Beside the display, covering nothing.
    const QRect panel = instructions.parentWidget()->geometry();
    const QRect display = gui.display().geometry();
    // QRect::right() is the last column inside the rectangle, so left() greater than it means the
    // panel and the display share no column.
    EXPECT_GT(panel.left(), display.right());
    EXPECT_LE(panel.right(), gui.window->centralWidget()->width());
    EXPECT_GT(display.width(), displayWidth / 2);

    EXPECT_TRUE(gui.control<QRadioButton>("Stimulate Nerve").isChecked());
    // The amplitude is shown exactly as written after the '=', leading space included.
    EXPECT_EQ(gui.control<QLineEdit>("Amplitude").text(), " 7 nA");
    EXPECT_EQ(gui.experiment().stimulus().mode, StimMode::Nerve);
    // Only the ion the scenario set is listed, so ca=0.5 becomes "[Ca]= 0.5 mM".
    EXPECT_EQ(gui.control<QPlainTextEdit>("Drug and ion status").toPlainText(), "[Ca]= 0.5 mM");
}

TEST_F(ScenarioWindow, LockedControlsStayLockedThroughNewAndLoad) {
    OpenScenario(WhichDrug);
    // Run after opening, after New and after Load. Every drug in the table must be disabled, while
    // Drug X, Remove All Drugs and Do Sweep stay usable.
    auto expectLocked = [this] {
        for (const DrugRow& row : DrugTable)
            EXPECT_FALSE(gui.action(QString::fromLatin1(row.menuCaption)).isEnabled())
                << row.menuCaption;
        EXPECT_TRUE(gui.action("Drug X...").isVisible());
        EXPECT_TRUE(gui.action("Drug X...").isEnabled());
        EXPECT_TRUE(gui.action("Remove All Drugs").isEnabled());
        EXPECT_FALSE(gui.action("Ions").isEnabled());
        for (const char* name : {"No Stimulus", "Stimulate Nerve", "Stimulate Muscle"})
            EXPECT_FALSE(gui.control<QRadioButton>(name).isEnabled()) << name;
        for (const char* name : {"Amplitude", "Duration"})
            EXPECT_FALSE(gui.control<QLineEdit>(name).isEnabled()) << name;
        EXPECT_TRUE(gui.control<QAbstractButton>("Do Sweep").isEnabled());
    };
    expectLocked();

    // One record is made and saved so that Load below has something to bring back. The queued path
    // answers the Save dialog.
    gui.Sweep();
    const fs::path saved = dir.path / "run.tav";
    gui.script->files.push_back(QString::fromStdString(saved.string()));
    gui.trigger("Save Experiment..");
    gui.RunUntilIdle();
    // New keeps the scenario: the locks stay, and the stimulus amplitude returns to the scenario's
    // " 7 nA".
    gui.trigger("New Experiment");
    gui.RunUntilIdle();
    expectLocked();
    EXPECT_EQ(gui.experiment().stimulus().amplitudeText, " 7 nA");

    gui.script->files.push_back(QString::fromStdString(saved.string()));
    gui.trigger("Load Experiment...");
    gui.RunUntilIdle();
    // Loading brings back the single saved sweep and keeps the scenario, its locks and its
    // instructions panel.
    EXPECT_EQ(gui.experiment().NumRecords(), 1);
    expectLocked();
    EXPECT_TRUE(gui.control<QPlainTextEdit>("Instructions").isVisibleTo(gui.window.get()));

    // A locked command reached otherwise (a key, a stale menu) changes nothing either.
    gui.action("Tubocurarine").setEnabled(true);
    // Enabling the action by hand reaches the command past the menu lock. A dialog count of 0 and
    // a Tub concentration of 0 show that the command checks the lock itself before asking.
    AnswerDrugDialog("1e-6");
    gui.trigger("Tubocurarine");
    EXPECT_EQ(gui.script->dialogs, 0);
    EXPECT_EQ(gui.experiment().DrugConcentration(Drug::Tub), 0.0f);
}

TEST_F(ScenarioWindow, DrugXAppliesTheUnknownUnderItsLabelOnly) {
    OpenScenario(WhichDrug);
    // "2E-6 M" is typed with its unit and must be read as 2e-6 molar.
    AnswerDrugDialog("2E-6 M");
    gui.trigger("Drug X...");
    EXPECT_EQ(askedFor, "Drug X");
    EXPECT_EQ(gui.experiment().UnknownDrugConcentration(), 2e-6f);
    // The concentration lands on the model's NEO entry, the drug the scenario names as unknown.
    EXPECT_FLOAT_EQ(ModelOf(gui.experiment()).NEO.Conc, 2e-6f);
    const QString memo = gui.control<QPlainTextEdit>("Drug and ion status").toPlainText();
    EXPECT_TRUE(memo.contains("X= 2E-6M")) << memo.toStdString();
    gui.Sweep();
    EXPECT_TRUE(QString::fromStdString(gui.experiment().Log().Text()).contains("drug X 2E-6 M"));
    // The caption, memo and log together must not contain any of NEO's names as a whole word.
    ExpectNoNameOf(Drug::NEO, Visible());
    // The menus gain Drug X and nothing else.
    GuiHarness plain;
    QStringList added = CommandTexts(*gui.window);
    for (const QString& text : CommandTexts(*plain.window))
        added.removeAll(text);
    EXPECT_EQ(added, QStringList{"Dr&ug X..."});

    const fs::path saved = dir.path / "answer.tav";
    gui.script->files.push_back(QString::fromStdString(saved.string()));
    gui.trigger("Save Experiment..");
    // The saved file, its log file and the caption are searched as well, so saving must not write
    // the unknown's name anywhere.
    ExpectNoNameOf(Drug::NEO, QString::fromLatin1(ReadAll(saved)) +
                                  QString::fromStdString(ReadAll(LogPathFor(saved))) +
                                  gui.window->windowTitle());

    // Wash takes the unknown out too.
    gui.trigger("Remove All Drugs");
    // Remove All Drugs sets the unknown to zero and drops its X= entry from the memo.
    EXPECT_EQ(gui.experiment().UnknownDrugConcentration(), 0.0f);
    EXPECT_FALSE(gui.control<QPlainTextEdit>("Drug and ion status").toPlainText().contains("X="));
}

TEST_F(ScenarioWindow, AScenarioThatCannotBeReadIsToldByLineAndChangesNothing) {
    // A record made first checks that the failed open keeps existing records.
    gui.Sweep();
    // As the command line's scenario (tav --scenario FILE) is opened.
    const fs::path broken = dir.path / "broken.tavs";
    WriteAll(broken, "title=Broken\nlock=drugs\nunknown=coffee\n");
    // The window's file-open method is called directly, with no file dialog.
    gui.window->openScenarioFile(QString::fromStdString(broken.string()));
    // The third line, unknown=coffee, is the one the single warning must name together with the
    // file.
    ASSERT_EQ(gui.script->warnings.size(), 1u);
    EXPECT_TRUE(gui.script->warnings[0].contains("broken.tavs, line 3"))
        << gui.script->warnings[0].toStdString();
    EXPECT_EQ(gui.experiment().ActiveScenario(), nullptr);
    EXPECT_EQ(gui.experiment().NumRecords(), 1);
    EXPECT_FALSE(gui.control<QPlainTextEdit>("Instructions").isVisibleTo(gui.window.get()));
    EXPECT_TRUE(gui.action("Tubocurarine").isEnabled());
    EXPECT_FALSE(gui.action("Drug X...").isVisible());
}

TEST_F(ScenarioWindow, AScenarioWithoutASeedGetsAFreshOneForEachStart) {
    // The scenario has no seed line and uses unknown=random, yet the session must still hold a
    // seed and a chosen unknown.
    OpenScenario("title=Try out\nunknown=random\nvariation=student\n");
    const ScenarioSession* session = gui.experiment().ActiveScenario();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->seed.has_value());
    ASSERT_TRUE(session->unknown.has_value());
    EXPECT_TRUE(gui.action("Drug X...").isVisible());
    AnswerDrugDialog("1e-6");
    gui.trigger("Drug X...");
    gui.Sweep();
    // Whichever drug the session picked, none of its names may appear after it is applied and a
    // sweep is recorded.
    ExpectNoNameOf(*session->unknown, Visible());
}

} // namespace

// Each case is a file whose name or value holds markup or a U+202E character. Each expects one
// warning quoting the text as written, or naming the code point for U+202E, and no scenario
// opened.
TEST_F(ScenarioWindow, NamesAndValuesWithMarkupOrReorderingCharactersAreShownAsTyped) {
    const struct {
        std::string name, text, says;
    } cases[] = {
        {"<h1>BIG.tavs", "seed=<img src=\"file:///etc/passwd\">\n", "<h1>BIG.tavs, line 1"},
        {"link.tavs", "stim=<a href=\"http://x\">Click here to fix</a>\n",
         "<a href=\"http://x\">Click here to fix</a>"},
        {"reversed.tavs", "title=Ann\u202Etxt.exe\n", "title holds U+202E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Warnings build up on the script across cases, so each case clears them before counting
        // its own.
        gui.script->warnings.clear();
        OpenScenario(c.text, c.name);
        ASSERT_EQ(gui.script->warnings.size(), 1u);
        const QString warning = gui.script->warnings[0];
        EXPECT_TRUE(warning.contains(QString::fromStdString(c.says))) << warning.toStdString();
        EXPECT_EQ(gui.experiment().ActiveScenario(), nullptr);

        // The box that shows it takes it as plain text.
        QString shown;
        // The format starts as RichText, so the check fails if the timer never runs.
        Qt::TextFormat format = Qt::RichText;
        // warn blocks until its box closes, so this zero-delay timer fires inside the box's event
        // loop. It records the box's text and format, then accepts it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            format = box->textFormat();
            box->accept();
        });
        // U+202E and U+0085 are appended, and the expected text shows them as literal backslash-u
        // sequences, so the box must escape them.
        widgets::Prompts::Interactive().warn(gui.window.get(), warning + "\u202E\u0085");
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(shown, warning + "\\u202E\\u0085");
    }
}

TEST_F(ScenarioWindow, AWarningQuestionAnswersNoToEnterAndEsc) {
    // Warnings ask before records are lost, a file deleted or an implausible dose applied.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        // Same zero-delay pattern as above: the key press is sent to the open question box. Return
        // and Escape must both give false.
        QTimer::singleShot(0, [key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(box, &press);
        });
        EXPECT_FALSE(widgets::Prompts::Interactive().askYesNo(
            gui.window.get(), "Un-saved records will be lost! Exit Program?",
            widgets::Prompts::Kind::Warning));
    }
}
