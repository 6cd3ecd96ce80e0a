// Records written as CSV by the experiment, checked against tavsim --dump FILE --csv on the saved
// file, and the whole-file writer every export goes through.

#include "experiment/experiment.h"
#include "experiment/experiment_state.h"
#include "experiment/records_csv.h"
#include "files/file_name_limit.h"
#include "files/replacement_file.h"
#include "files/whole_file.h"
#include "text/csv_text.h"

#include "experiment_fixture.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace tav;
namespace fs = std::filesystem;
using tav::testing::ExperimentFixture;
using tav::testing::ReadAll;
using tav::testing::TempDir;
using tav::testing::WriteAll;

namespace {

// Runs the simulator with --dump on the saved file and collects everything it writes to its
// standard output, 64 KiB at a time. An empty result means the pipe could not be opened; a
// non-zero exit status fails the test.
std::string DumpCsv(const fs::path& file) {
    // The path is wrapped in single quotes for the shell, so spaces in the scratch folder's path
    // stay part of one argument.
    const std::string command = std::string(TAVSIM_PATH) + " --dump '" + file.string() + "' --csv";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char chunk[65536];
    size_t n = 0;
    while (pipe && (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    if (pipe) {
        EXPECT_EQ(::pclose(pipe), 0);
    }
    return out;
}

// The text after the first line (the title row).
std::string AfterTitle(const std::string& text) {
    // Without a newline, find gives npos, and npos + 1 wraps to 0, so the whole text comes back.
    return text.substr(text.find('\n') + 1);
}

// Column `index` (0 is the time) of every row after the header row.
std::vector<std::string> Column(const std::string& csv, size_t index) {
    std::vector<std::string> values;
    size_t start = csv.find('\n') + 1;
    while (start < csv.size()) {
        const size_t end = csv.find('\n', start);
        std::string row = csv.substr(start, end - start);
        for (size_t i = 0; i < index; ++i)
            row.erase(0, row.find(',') + 1);
        values.push_back(row.substr(0, row.find(',')));
        start = end + 1;
    }
    return values;
}

// Three nerve sweeps, record 2 on the display.
class RecordsCsvTest : public ExperimentFixture {
protected:
    // Records 1 to 3 are swept with the nerve stimulus, and record 2 is left on the display, so
    // the tests can check that an export leaves the display alone.
    void SetUp() override {
        ExperimentFixture::SetUp();
        StimulusSettings stim;
        stim.mode = StimMode::Nerve;
        experiment.setStimulus(stim);
        for (int n = 0; n < 3; ++n)
            Sweep();
        Show(2);
    }
};

} // namespace

// The CSV is built once before a zero level is dragged and the file saved, and once after; both
// must match each other and the simulator's dump of the saved file.
TEST_F(RecordsCsvTest, AllRecordsGiveTheRowsOfTheDumpOfTheSavedFile) {
    // The comma and quotes make the comment a field that must be quoted, with its inner quotes
    // doubled, as the expected first line shows.
    experiment.SetIdentLine("frog, \"left\" leg");
    const FileResultOf<std::string> asRecorded =
        RecordsAsCsv(experiment, AllRecords(experiment), "sartorius.tav");
    // A dragged zero level is saved with the file but moves no value: the CSV and the dump give
    // the membrane's potential as it was recorded.
    experiment.SetZeroLevel(0, 17);
    const fs::path file = dir.path / "sartorius.tav";
    ASSERT_TRUE(experiment.Save(file).has_value());
    const FileResultOf<std::string> csv =
        RecordsAsCsv(experiment, AllRecords(experiment), "sartorius.tav");
    ASSERT_TRUE(csv);
    EXPECT_TRUE(
        csv->starts_with("\"# Experiment: sartorius.tav; comments: frog, \"\"left\"\" leg\"\n"))
        << csv->substr(0, 80);
    const std::string dump = DumpCsv(file);
    ASSERT_FALSE(dump.empty());
    // Everything below the CSV's title row equals the dump byte for byte.
    EXPECT_EQ(AfterTitle(*csv), dump);
    ASSERT_TRUE(asRecorded);
    EXPECT_EQ(*csv, *asRecorded);
    // The fixture collects warnings, and none may have been raised.
    EXPECT_TRUE(warnings.empty());
}

TEST_F(RecordsCsvTest, ShownRecordsAreTheDumpsColumnsForThoseRecords) {
    SelectForDisplay(shown, 3, false); // record 2 stays as an overlay
    // Record 3 was added to the display, so the shown list is records 2 and 3, in order.
    const std::vector<int32_t> listed = ShownRecords(shown);
    EXPECT_EQ(listed, (std::vector<int32_t>{2, 3}));
    const fs::path file = dir.path / "shown.tav";
    ASSERT_TRUE(experiment.Save(file).has_value());
    const FileResultOf<std::string> csv = RecordsAsCsv(experiment, listed, "shown.tav");
    ASSERT_TRUE(csv);
    const std::string rows = AfterTitle(*csv);
    const std::string dump = DumpCsv(file);
    // Each record's column is named by its own number, not by its place in the list.
    EXPECT_TRUE(rows.starts_with("time_ms,vm_mV_2,vm_mV_3\n"));
    EXPECT_EQ(Column(rows, 0), Column(dump, 0));
    // The dump holds all three records, so record 2 is its column 2, while it is column 1 of this
    // CSV.
    EXPECT_EQ(Column(rows, 1), Column(dump, 2));
    EXPECT_EQ(Column(rows, 2), Column(dump, 3));
    // Each record has 1024 rows of samples.
    EXPECT_EQ(Column(rows, 1).size(), 1024u);
}

TEST_F(RecordsCsvTest, TheCommentLineIsWrittenAsUtf8) {
    experiment.SetIdentLine("caf\xE9"); // Latin-1, as the header stores it
    const FileResultOf<std::string> csv = RecordsAsCsv(experiment, AllRecords(experiment), "x.tav");
    ASSERT_TRUE(csv);
    // The header's single byte comes out as two bytes. No quoting is needed, since the text has no
    // comma, quote or line break.
    EXPECT_TRUE(csv->starts_with("# Experiment: x.tav; comments: caf\xC3\xA9\n"));
}

TEST_F(RecordsCsvTest, LeavesTheDisplaysRecordInTheBuffer) {
    // A copy of the display's samples before the export, which reads every record in turn.
    const std::vector<int16_t> before(experiment.SampleBuffer().begin(),
                                      experiment.SampleBuffer().end());
    ASSERT_TRUE(RecordsAsCsv(experiment, AllRecords(experiment), "x"));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), experiment.SampleBuffer().begin()));
    // The analysis block still names record 2, the one on display.
    EXPECT_EQ(AnalysisBlockOf(experiment).RecordNumber, 2.0f);
}

TEST_F(RecordsCsvTest, ARecordThatIsNotThereIsAProblemNotAFile) {
    // Only records 1 to 3 exist; the export must fail at record 4 and return no text.
    const std::vector<int32_t> wanted = {1, 4};
    const FileResultOf<std::string> csv = RecordsAsCsv(experiment, wanted, "x");
    ASSERT_FALSE(csv);
    // The reason names the first record that could not be read.
    EXPECT_EQ(csv.error().reason, "record 4 could not be read");
}

// A field is quoted only for a comma, a quote or a line break; inner quotes are doubled. A comment
// of blanks adds nothing to the title row, and the comment is trimmed.
TEST(CsvText, FieldsAreQuotedOnlyWhenTheyMustBe) {
    EXPECT_EQ(CsvField("plain text"), "plain text");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(CsvTitleRow("new.tav", "   "), "# Experiment: new.tav\n");
    EXPECT_EQ(CsvTitleRow("new.tav", " frog "), "# Experiment: new.tav; comments: frog\n");
}

// Each case gives a text and the field it must become. A leading =, +, -, @, tab or CR gains an
// apostrophe; a leading apostrophe before such text gains one more, so reading removes exactly
// one. Text that reads as a number, or starts with a space or a letter, stays as it is. Each field
// must read back to its text.
TEST(CsvText, TextThatASpreadsheetWouldRunIsWrittenAsTextAndReadBack) {
    const struct {
        std::string text, field;
    } cases[] = {
        {"=SUM(1)", "'=SUM(1)"},
        {"=HYPERLINK(\"http://x\",\"click\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"click\"\")\""},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"@SUM(1+1)", "'@SUM(1+1)"},
        {"-2+3", "'-2+3"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"-", "'-"},
        {"+5", "'+5"},
        {"-1e", "'-1e"},
        {"'=1", "''=1"}, // a quote already there gains one, so reading takes off only one
        {"''-x", "'''-x"},
        // Numbers stay numbers; text that starts harmlessly stays as it is.
        {"-84.15", "-84.15"},
        {"-.5", "-.5"},
        {"1.5E-3", "1.5E-3"},
        {"-7e+2", "-7e+2"},
        {"'Ann", "'Ann"},
        {"'", "'"},
        {"O'Brien", "O'Brien"},
        {" =1", " =1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CsvField(c.text), c.field);
        EXPECT_EQ(SpreadsheetText(SpreadsheetSafe(c.text)), c.text);
    }
    // QuotedCsvField quotes every field. "-0.3 0.5" is not a number, so it gains the apostrophe,
    // while "-0.3" is left as a number.
    EXPECT_EQ(QuotedCsvField("-0.3 0.5"), "\"'-0.3 0.5\"");
    EXPECT_EQ(QuotedCsvField("-0.3"), "\"-0.3\"");
}

TEST(WholeFile, WritesANewFileAndReplacesAnOldOneKeepingItsPermissions) {
    TempDir dir;
    const fs::path target = dir.path / "out.csv";
    EXPECT_TRUE(WriteWholeFile(target, "first\n"));
    EXPECT_EQ(ReadAll(target), "first\n");
    ::chmod(target.c_str(), 0640);
    EXPECT_TRUE(WriteWholeFile(target, "second\n"));
    EXPECT_EQ(ReadAll(target), "second\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The replacement goes through a hidden file beside the target, which must be gone after the
    // write.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.csv"}); // no hidden file left
}

// A folder and a named pipe are refused before anything is written. A missing parent folder fails
// at opening, where the error number is set instead of a fixed reason.
TEST(WholeFile, RefusesTargetsThatAreNoRegularFile) {
    TempDir dir;
    fs::create_directory(dir.path / "folder");
    ASSERT_EQ(::mkfifo((dir.path / "pipe").c_str(), 0600), 0);
    const struct {
        const char* target;
        FileFailure cause;
        const char* reason; // empty: any
    } rows[] = {{"folder", FileFailure::Refused, "it is a folder"},
                {"pipe", FileFailure::Refused, "it is not a regular file"},
                {"missing/x.csv", FileFailure::NotOpened, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        const FileResult written = WriteWholeFile(dir.path / row.target, "x");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().cause, row.cause);
        EXPECT_EQ(written.error().path, dir.path / row.target);
        // In none of these cases was an existing file replaced.
        EXPECT_FALSE(written.error().replaced);
        if (*row.reason != '\0')
            EXPECT_EQ(written.error().reason, row.reason);
        else
            EXPECT_NE(written.error().error, 0);
    }
    // No file was created by any of the attempts.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder", "pipe"}));
}

// A file written beside another, as a log, refuses to follow a symbolic link and leaves the link's
// target untouched; a file the user names goes through the link to its target.
TEST(WholeFile, AFileBesideAnotherIsNeverWrittenThroughALink) {
    TempDir dir;
    const fs::path victim = dir.path / "victim.txt";
    const fs::path link = dir.path / "exp.log";
    fs::create_symlink(victim, link); // the user's own link, in the user's own folder
    WriteAll(victim, "precious\n");
    const FileResult beside = WriteWholeFile(link, "log\n", ReplacementOf::FileBeside);
    ASSERT_FALSE(beside);
    EXPECT_EQ(beside.error().cause, FileFailure::Refused);
    EXPECT_NE(beside.error().reason.find("never written through a link"), std::string::npos)
        << beside.error().reason;
    EXPECT_EQ(ReadAll(victim), "precious\n");
    // The link is still a link after either write, so neither write replaced it with a plain file.
    EXPECT_TRUE(fs::is_symlink(link));
    // A file the user named follows the user's own link, as before.
    EXPECT_TRUE(WriteWholeFile(link, "export\n"));
    EXPECT_EQ(ReadAll(victim), "export\n");
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST(WholeFile, NamesUpToTheFileSystemsLimitAreWritten) {
    TempDir dir;
    // The test holds only on a file system whose name limit is 255 bytes.
    ASSERT_EQ(FileNameLimit(dir.path), 255u);
    std::string accented; // 2-byte characters, so a cut could fall inside one
    // 127 two-byte characters make 254 bytes; the "x" brings the name to 255.
    while (accented.size() < 254)
        accented += "\u00e9";
    const std::vector<std::string> names = {std::string(255, 'a'), std::string(251, 'b') + ".csv",
                                            accented + "x"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        ASSERT_EQ(name.size(), 255u);
        // Each name is written new and then replaced. The replacement's hidden file would need a
        // longer name, so it must be shortened to fit.
        EXPECT_TRUE(WriteWholeFile(dir.path / name, "first\n"));
        EXPECT_TRUE(WriteWholeFile(dir.path / name, "second\n"));
        EXPECT_EQ(ReadAll(dir.path / name), "second\n");
        EXPECT_EQ(dir.Names(), std::vector<std::string>{name}); // no hidden file left
        // Removed so that the next name again finds the folder empty.
        fs::remove(dir.path / name);
    }
}

TEST(WholeFile, TheHiddenNameIsTheTargetsOwnWhileItFits) {
    // While it fits, the hidden name is a dot, the target's own name and a dot; six characters
    // follow it.
    EXPECT_EQ(HiddenFilePrefix("/tmp/out.csv"), ".out.csv.");
    // Too long with the hidden file's dot and six characters: shortened, still recognisable,
    // and different for names that differ only at their end.
    const std::string first = std::string(250, 'a') + "1.tav";
    const std::string second = std::string(250, 'a') + "2.tav";
    const std::string prefix = HiddenFilePrefix("/tmp/" + first);
    // The 255-byte name plus the dot would not fit, so the prefix is cut. It still keeps a dot and
    // 200 of the name's characters at the start, and its end makes names that differ only in their
    // last characters give different prefixes.
    EXPECT_LE(prefix.size() + 6, 255u);
    EXPECT_TRUE(prefix.starts_with("." + std::string(200, 'a'))) << prefix;
    EXPECT_TRUE(prefix.ends_with(".")) << prefix;
    EXPECT_EQ(HiddenFilePrefix("/tmp/" + first), prefix) << "the same at every call";
    EXPECT_NE(HiddenFilePrefix("/tmp/" + second), prefix);
}

TEST(FileNameLimit, LongNamesAreCutBetweenCharactersAndMarked) {
    // When the name fits, the stem and extension are simply joined.
    EXPECT_EQ(FittedName("frog", ".log", 255), "frog.log");
    std::string accented; // 20 bytes
    for (int i = 0; i < 10; ++i)
        accented += "\u00e9";
    const std::string fitted = FittedName(accented, ".log", 20);
    // If everything beside the one-byte marker and the four-byte ".log" is whole two-byte
    // characters, the length is always odd, so 20 cannot be reached and 19 is the longest fit that
    // cuts no character.
    EXPECT_EQ(fitted.size(), 19u) << "the cut falls before the last whole character";
    EXPECT_TRUE(fitted.starts_with("\u00e9\u00e9\u00e9~")) << fitted;
    EXPECT_TRUE(fitted.ends_with(".log")) << fitted;
}
