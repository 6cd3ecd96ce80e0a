// Saving the work file's records to an experiment file and loading them back: the copy, the
// record-count corrections, and the files that are refused before the experiment is touched.

#include "files/experiment_file.h"
#include "files/new_experiment.h"
#include "files/whole_file.h"
#include "files/work_file.h"

#include "failing_folder_sync.h"
#include "file_size_limit.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

using namespace tav;
using tav::testing::FileSizeLimit;
using tav::testing::ReadAll;
using tav::testing::WriteAll;
namespace fs = std::filesystem;

namespace {

// Collects every warning that SaveExperiment and LoadExperiment report, in order, so a test can
// compare the exact list of messages. The sink captures this, so it writes into the texts of the
// object it was built in; it is used in place as a fixture member.
struct Warnings {
    std::vector<std::string> texts;
    WarningSink sink = [this](const std::string& text) { texts.push_back(text); };
};

// A header block of the given lines, each ended by CR LF, padded with zero bytes to 512.
std::string HeaderBlock(const std::string& lines) {
    // Splits the lines on '\n' and ends each with CR LF. For example, "A\nB" becomes "A\r\nB\r\n"
    // and is then zero-filled to 512 bytes. A trailing '\n' adds no empty line, and text longer
    // than 512 bytes is cut.
    std::string text;
    size_t start = 0;
    while (start < lines.size()) {
        const size_t end = lines.find('\n', start);
        text += lines.substr(start, end - start) + "\r\n";
        // On the last line find returns npos, so end - start wraps and substr takes the rest of
        // the string; start then jumps to the end and the loop stops.
        start = end == std::string::npos ? lines.size() : end + 1;
    }
    text.resize(512, '\0');
    return text;
}

// The program's experiment state over a work file in a folder of the test's own.
struct Program {
    TFileHeader header;
    TChannels channels{};
    TAnalysisBlock block;
    // Sized to SampleBufferSize, although Commit and Read use only its first 1024 samples.
    std::vector<int16_t> samples = std::vector<int16_t>(SampleBufferSize, 0);
    // Counts every StartFresh call, including those LoadExperiment makes through its callback, so
    // a test can tell whether a load went as far as discarding the experiment.
    int freshStarts = 0;

    ~Program() { CloseWorkFile(header); }

    // A fresh experiment on a new work file, as the window's NewExperiment makes it.
    bool StartFresh(const fs::path& folder) {
        // Counted before anything can fail, so a failed creation still counts as a start.
        ++freshStarts;
        CloseWorkFile(header);
        if (!CreateWorkFile(header, folder))
            return false;
        ResetWorkHeader(header);
        ResetChannels(channels, header);
        // A new experiment has nothing to lose; Commit sets the flag again once a record exists.
        header.Unsaved = false;
        return WriteFileHeader(header, channels, {});
    }

    // Commits a sweep whose sample i is (i * step + offset) wrapped into the converter's range.
    void Commit(int step, int offset, const std::string& ident) {
        // The count is raised first, so the new record takes the next 1-based number: the first
        // commit writes record 1.
        ++header.NumRecords;
        FillCommittedBlock(block, header, channels, header.NumRecords, 1e-5f, ident);
        // Every sample falls in -2048..2047. For step 7 and offset 100, i = 2 gives 114 % 4096 -
        // 2048 = -1934. For step 4095 and offset 4095, i = 1 gives 8190 % 4096 - 2048 = 2046.
        for (int i = 0; i < 1024; ++i)
            samples[static_cast<size_t>(i)] =
                static_cast<int16_t>((i * step + offset) % 4096 - 2048);
        // ASSERT_TRUE in a void method ends only Commit, not the test. The header is rewritten
        // after each record so that NR= on disk matches.
        ASSERT_TRUE(WriteRecord(header, block, header.NumRecords, samples, {}));
        ASSERT_TRUE(WriteFileHeader(header, channels, {}));
        header.Unsaved = true;
    }

    struct Record {
        TAnalysisBlock block;
        std::vector<int16_t> samples;
    };
    // Reads into the shared samples buffer, then copies the first 1024 samples out, so a snapshot
    // survives later reads. It uses EXPECT_TRUE because gtest's ASSERT macros need a void return.
    Record Read(int32_t n) {
        Record r;
        EXPECT_TRUE(ReadRecord(header, r.block, n, samples, channels));
        r.samples.assign(samples.begin(), samples.begin() + 1024);
        return r;
    }
};

class ExperimentFile : public ::testing::Test {
protected:
    // The test stops if the scratch folder has no path. Only after that does it create the work
    // file inside it.
    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(work.StartFresh(dir));
    }
    // Closes the work file before the fixture's members are destroyed; Program's destructor closes
    // it again.
    void TearDown() override { CloseWorkFile(work.header); }

    // Reports only success; the details of a failure reach the test through warnings.
    bool Save(const fs::path& path) {
        return SaveExperiment(work.header, work.channels, work.block, work.samples, path,
                              warnings.sink)
            .has_value();
    }
    // The callback starts a fresh experiment in the same folder. freshStarts shows whether
    // LoadExperiment called it.
    FileResultOf<int32_t> Load(const fs::path& path) {
        return LoadExperiment(path, work.header, work.channels, work.block, work.samples,
                              warnings.sink, [this] { return work.StartFresh(dir); });
    }
    // Names in the folder other than the work file.
    std::vector<std::string> OtherFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path() != work.header.FileName)
                names.push_back(entry.path().filename().string());
        return names;
    }

    // Declaration order sets initialization order: scratch must come before dir, which is copied
    // from scratch.path, and both before work.
    tav::testing::TempDir scratch;
    const fs::path dir = scratch.path;
    Program work;
    Warnings warnings;
};

// The reserved fields are compared too, so a save and load must carry those bytes through
// unchanged.
void ExpectSameBlock(const TAnalysisBlock& a, const TAnalysisBlock& b) {
    EXPECT_EQ(a.RecordStatus, b.RecordStatus);
    EXPECT_EQ(a.RecordType, b.RecordType);
    EXPECT_EQ(a.RecordNumber, b.RecordNumber);
    EXPECT_EQ(a.Reserved1, b.Reserved1);
    EXPECT_EQ(a.dt, b.dt);
    EXPECT_EQ(a.ChannelRange, b.ChannelRange);
    EXPECT_EQ(a.Reserved2, b.Reserved2);
    EXPECT_EQ(a.Reserved3, b.Reserved3);
    EXPECT_EQ(a.Reserved4, b.Reserved4);
    EXPECT_EQ(a.Ident, b.Ident);
}

} // namespace

TEST_F(ExperimentFile, SaveThenLoadGivesTheSameRecords) {
    work.channels[0].Units = "pA"; // the calibration travels with the file
    work.channels[0].ADCZero = 7;
    work.header.IdentLine = " group 4 ";
    // The records differ in step, offset and Ident length: two characters, sixteen, and empty.
    work.Commit(1, 0, "ab");
    work.block.Reserved3[5] = 99; // reserved bytes are copied as read
    work.block.Reserved1 = 2.5f;
    work.Commit(7, 100, "sixteen chars ok");
    work.Commit(4095, 4095, "");
    // The snapshots are taken from the work file before saving, so the comparison after loading is
    // against what was committed.
    std::vector<Program::Record> before;
    for (int n = 1; n <= 3; ++n)
        before.push_back(work.Read(n));

    const fs::path path = dir / "run.tav";
    ASSERT_TRUE(Save(path));
    EXPECT_TRUE(warnings.texts.empty());
    // A 512-byte header plus 2560 bytes per record: 512 + 3 * 2560 = 8192 bytes.
    EXPECT_EQ(fs::file_size(path), 512u + 3u * 2560u);
    EXPECT_NE(ReadAll(path).find("NR=3\r\n"), std::string::npos);
    EXPECT_NE(ReadAll(path).find("ID= group 4 \r\n"), std::string::npos);
    // Only the saved file may be left beside the work file; no temporary file remains.
    EXPECT_EQ(OtherFiles(), std::vector<std::string>{"run.tav"});

    const FileResultOf<int32_t> result = Load(path);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 3);
    // One start comes from SetUp and one from the load's callback, which discards the old
    // experiment before copying in the records.
    EXPECT_EQ(work.freshStarts, 2);
    EXPECT_TRUE(warnings.texts.empty());
    EXPECT_EQ(work.header.NumRecords, 3);
    EXPECT_EQ(work.header.IdentLine, " group 4 ") << "the comment line comes back with the records";
    EXPECT_EQ(work.channels[0].Units, "pA");
    EXPECT_EQ(work.channels[0].ADCZero, 7);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const Program::Record after = work.Read(n);
        ExpectSameBlock(after.block, before[static_cast<size_t>(n - 1)].block);
        EXPECT_EQ(after.samples, before[static_cast<size_t>(n - 1)].samples);
    }
}

// A file with no records must equal BuildHeaderBlock's output byte for byte, and loading it gives
// 0 records without a warning.
TEST_F(ExperimentFile, EmptyExperimentSavesAsItsHeaderAlone) {
    const fs::path path = dir / "empty.tav";
    ASSERT_TRUE(Save(path));
    const auto expected = BuildHeaderBlock(work.header, work.channels, {});
    EXPECT_EQ(ReadAll(path), std::string(expected.begin(), expected.end()));

    const FileResultOf<int32_t> result = Load(path);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 0);
    EXPECT_TRUE(warnings.texts.empty());
}

TEST_F(ExperimentFile, RecordCountsAreTakenFromWhatTheFileHolds) {
    work.Commit(3, 0, "one");
    work.Commit(5, 1, "two");
    work.Commit(9, 2, "three");
    const fs::path saved = dir / "three.tav";
    ASSERT_TRUE(Save(saved));
    // The records start right after the 512-byte header.
    const std::string records = ReadAll(saved).substr(512);
    const std::string header = ReadAll(saved).substr(0, 512);
    auto withCount = [&](const std::string& count) {
        std::string h = header;
        // Swaps the count in place. The resize restores 512 bytes if the new count is longer or
        // shorter than one digit.
        h.replace(h.find("NR=3"), 4, "NR=" + count);
        h.resize(512, '\0');
        return h;
    };
    // twoRecords is 5120 bytes. partialThird is 5220 bytes: two whole records and 100 bytes of the
    // third, which is not counted.
    const std::string twoRecords = records.substr(0, 2 * 2560);
    const std::string partialThird = records.substr(0, 2 * 2560 + 100);

    struct Case {
        const char* name;
        std::string bytes;
        int32_t loaded;
        std::vector<std::string> messages;
    };
    // In each case the number loaded is what the file holds. A count of 0 gets the general
    // correction message; a count that is too high gets one naming the file.
    const std::vector<Case> cases = {
        {"NR=0 with two records is corrected",
         withCount("0") + twoRecords,
         2,
         {" Number of records in file corrected."}},
        {"NR=5 with three records loads three",
         withCount("5") + records,
         3,
         {" " + (dir / "case.tav").string() +
          ": its header gives 5 records (NR=) but the file holds 3; 3 loaded. "}},
        {"NR=3 with a cut third record loads two",
         withCount("3") + partialThird,
         2,
         {" " + (dir / "case.tav").string() +
          ": its header gives 3 records (NR=) but the file holds 2; 2 loaded. "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.texts.clear();
        // The same path is used each time because the expected messages name it.
        WriteAll(dir / "case.tav", c.bytes);
        const FileResultOf<int32_t> result = Load(dir / "case.tav");
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, c.loaded);
        EXPECT_EQ(work.header.NumRecords, c.loaded);
        EXPECT_EQ(warnings.texts, c.messages);
        // The last record loaded must be the right one: "two" when two are loaded, and the prefix
        // of "three" when three are.
        EXPECT_EQ(work.Read(c.loaded).block.Ident.substr(0, 3), c.loaded == 2 ? "two" : "thr");
        EXPECT_FALSE(ReadRecord(work.header, work.block, c.loaded + 1, work.samples, work.channels))
            << "no record beyond those in the file";
    }
}

// Every case must fail before the callback runs, leaving the committed record, the work file, the
// Unsaved flag and the units as they were.
TEST_F(ExperimentFile, FilesThatCannotBeLoadedLeaveTheExperimentAlone) {
    work.Commit(2, 0, "kept");
    // A header accepted apart from the one field each case changes. Going by the messages, NBD=4
    // gives 1024 samples, and NBD=2 gives 512.
    const std::string fresh = HeaderBlock("VER=7\nNC=1\nNBA=1\nNBD=4\nAD=0.15\nNR=0\nDT=1\n"
                                          "NZ=0\nYO0=0\nYU0=mV\nYN0=Vm\nYG0=1\nYAG0=1\nID=x");
    // A zeroed record, so that the file's size is not what fails and the header field alone
    // decides each case.
    const std::string record(2560, '\0');
    // Replaces the first match of from. The header's lines end in CR LF, so patterns spanning
    // several lines use "\r\n".
    auto header = [&](const std::string& from, const std::string& to) {
        std::string h = fresh;
        h.replace(h.find(from), from.size(), to);
        h.resize(512, '\0');
        return h;
    };
    const std::string file = (dir / "bad.tav").string();

    struct Case {
        const char* name;
        std::string bytes; // written to bad.tav; empty: no file at all; "->": a link to itself
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no such file", "", " File does not exist "},
        {"a loop of symbolic links", "->",
         " " + file + " cannot be loaded: Too many levels of symbolic links. "},
        {"shorter than a header", std::string(100, 'x'),
         " " + file +
             " cannot be loaded: it holds no complete 512-byte header ( File Header Read - "
             "Failed ). "},
        {"three channels", header("NC=1", "NC=3") + record,
         " " + file +
             " cannot be read: its header gives 3 channels (NC=); a record must hold 1 or 2. "},
        {"no sample blocks", header("NBD=4", "NBD=0") + record,
         " " + file +
             " cannot be read: its header gives 0 sample blocks per record (NBD=); a record must "
             "hold 1 to 16384 samples. "},
        {"two channels of 1024 samples",
         header("NC=1\r\nNBA=1\r\nNBD=4", "NC=2\r\nNBA=1\r\nNBD=8") + record + record,
         " " + file +
             " cannot be loaded: its records hold 2 channel(s) of 1024 samples; only records of 1 "
             "channel of 1024 samples can be loaded. "},
        {"one channel of 512 samples", header("NBD=4", "NBD=2") + record,
         " " + file +
             " cannot be loaded: its records hold 1 channel(s) of 512 samples; only records of 1 "
             "channel of 1024 samples can be loaded. "},
        {"negative record count", header("NR=0", "NR=-2") + record,
         " " + file + " cannot be loaded: its header gives -2 records (NR=). "},
    };
    // Captured once, so each failed load is checked against the state from before any load.
    const std::string workFile = work.header.FileName;
    const Program::Record kept = work.Read(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.texts.clear();
        // Starts each case with no entry at that path; fs::remove returns false rather than
        // throwing when nothing is there.
        fs::remove(file);
        if (c.bytes == "->")
            fs::create_symlink(file, file);
        else if (!c.bytes.empty())
            WriteAll(file, c.bytes);
        const FileResultOf<int32_t> result = Load(file);
        EXPECT_FALSE(result);
        EXPECT_EQ(warnings.texts, std::vector<std::string>{c.message});
        // freshStarts is still 1, from SetUp alone.
        EXPECT_EQ(work.freshStarts, 1) << "the experiment was discarded";
        EXPECT_EQ(work.header.FileName, workFile);
        EXPECT_EQ(work.header.NumRecords, 1);
        EXPECT_TRUE(work.header.Unsaved);
        EXPECT_EQ(work.channels[0].Units, "mV");
        EXPECT_EQ(work.Read(1).samples, kept.samples);
    }
}

TEST_F(ExperimentFile, ReadOnlyFileLoads) {
    work.Commit(2, 0, "ro");
    const fs::path path = dir / "ro.tav";
    ASSERT_TRUE(Save(path));
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Others may read and enter the folder but not write in it, so a user other than the owner can
    // only read the saved file.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    // Started before any change of user, so the work file is created and opened as the test's own
    // user.
    ASSERT_TRUE(work.StartFresh(dir));

    // Root may write to any file, so run the load as an ordinary user where the test is root.
    // The fresh experiment reuses the open work file, which stays writable.
    const bool root = ::geteuid() == 0;
    if (root) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(::seteuid(nobody->pw_uid), 0);
    }
    const FileResultOf<int32_t> result = LoadExperiment(
        path, work.header, work.channels, work.block, work.samples, warnings.sink, [this] {
            // Resets the header and channels without creating a file, since the user the load runs
            // as cannot create files in this folder.
            ResetWorkHeader(work.header);
            ResetChannels(work.channels, work.header);
            return true;
        });
    // Root is restored before any ASSERT, because a failing ASSERT would end the test while still
    // running as the other user.
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 1);
    EXPECT_TRUE(warnings.texts.empty());
    // The single record loaded is the one committed as "ro".
    EXPECT_EQ(work.Read(1).block.Ident.substr(0, 2), "ro");
}

TEST_F(ExperimentFile, FailedSaveKeepsTheEarlierFileAndSaysSo) {
    // Four records need 512 + 4 * 2560 = 10752 bytes, well past the 4000-byte limit, so the write
    // fails part way.
    for (int n = 0; n < 4; ++n)
        work.Commit(n + 1, n, "rec");
    const fs::path path = dir / "earlier.tav";
    const std::string earlier = "an experiment saved before";
    WriteAll(path, earlier);

    bool saved = false;
    {
        // Scoped to this block, so the limit is lifted before the second save below.
        const FileSizeLimit limit(4000); // writes beyond 4000 bytes fail, as on a full disk
        ASSERT_TRUE(limit.active());
        saved = Save(path);
    }

    EXPECT_FALSE(saved);
    ASSERT_EQ(warnings.texts.size(), 1u) << "one message per failed save";
    // rfind(..., 0) == 0 checks that the message starts with this text.
    EXPECT_EQ(warnings.texts[0].rfind(" Experiment not saved to " + path.string() + ": ", 0), 0u);
    EXPECT_NE(warnings.texts[0].find("File too large"), std::string::npos) << warnings.texts[0];
    EXPECT_NE(warnings.texts[0].find("Any earlier file of that name is unchanged."),
              std::string::npos);
    EXPECT_EQ(ReadAll(path), earlier);
    EXPECT_EQ(OtherFiles(), std::vector<std::string>{"earlier.tav"}) << "temporary file removed";

    // The same save with room to write replaces the file.
    warnings.texts.clear();
    // With the limit gone, the same path is replaced by 512 + 4 * 2560 bytes.
    ASSERT_TRUE(Save(path));
    EXPECT_TRUE(warnings.texts.empty());
    EXPECT_EQ(fs::file_size(path), 512u + 4u * 2560u);
}

TEST_F(ExperimentFile, AFolderNotFlushedAfterTheRenameIsSavedButNotConfirmed) {
    work.Commit(1, 0, "rec");
    const fs::path path = dir / "exp.tav";
    WriteAll(path, "an experiment saved before");
    FileResult saved;
    FileResult log;
    {
        // While this object lives, flushing the folder fails. The rename has already happened by
        // then, so the error says the file was replaced.
        const tav::testing::FailingFolderSync failing;
        saved = SaveExperiment(work.header, work.channels, work.block, work.samples, path,
                               warnings.sink);
        log = WriteWholeFile(dir / "exp.log", "log\n");
    }
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().cause, FileFailure::NotConfirmed);
    EXPECT_TRUE(saved.error().replaced);
    // 512 + 2560 = 3072 bytes: the new file is in place even though it was not confirmed.
    EXPECT_EQ(fs::file_size(path), 512u + 2560u) << "the finished file stays";
    ASSERT_EQ(warnings.texts.size(), 1u);
    EXPECT_EQ(warnings.texts[0].rfind(" Experiment saved to " + path.string() +
                                          ", but it is not confirmed on disk: ",
                                      0),
              0u)
        << warnings.texts[0];
    // The message must not say the earlier file is unchanged, since it was replaced.
    EXPECT_EQ(warnings.texts[0].find("unchanged"), std::string::npos);
    // WriteWholeFile reports the same kind of failure but still leaves its content in place.
    ASSERT_FALSE(log);
    EXPECT_TRUE(log.error().replaced);
    EXPECT_NE(log.error().reason.find("folder could not be flushed"), std::string::npos);
    EXPECT_EQ(ReadAll(dir / "exp.log"), "log\n");
}

TEST_F(ExperimentFile, SaveRemovesOnlyTheHiddenFilesAnEarlierSaveOfItsTargetLeft) {
    work.Commit(1, 0, "rec");
    const fs::path path = dir / "exp.tav";
    const fs::path elsewhere = dir / "elsewhere";
    WriteAll(elsewhere, "not ours to delete");
    // What a save killed half-way leaves, and names that are not its own.
    const fs::path killed = dir / ".exp.tav.Ab12Cd";
    WriteAll(killed, std::string(5000, 'x'));
    const fs::path running = dir / ".exp.tav.Zz99Yy"; // a save in progress holds its lock
    WriteAll(running, "half");
    std::vector<std::string> kept = {".exp.tav.Ab12C",  ".exp.tav.Ab12Cde", ".other.tav.Ab12Cd",
                                     ".exp.tav.link12", ".exp.tav.fold12",  ".exp.tav.Zz99Yy",
                                     "elsewhere"};
    fs::create_symlink(elsewhere, dir / ".exp.tav.link12");
    fs::create_directory(dir / ".exp.tav.fold12");
    for (const char* name : {".exp.tav.Ab12C", ".exp.tav.Ab12Cde", ".other.tav.Ab12Cd"})
        WriteAll(dir / name, "other");
    // The exclusive lock is held across the save and released only after it.
    const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // Only root can give the file to another owner, so this case is added only when the test runs
    // as root.
    if (::geteuid() == 0) { // a file of another user, planted under the hidden name
        WriteAll(dir / ".exp.tav.Other1", "theirs");
        ASSERT_EQ(::chown((dir / ".exp.tav.Other1").c_str(), 65534, 65534), 0);
        kept.push_back(".exp.tav.Other1");
    }
    ASSERT_TRUE(Save(path));
    ::close(held);
    std::vector<std::string> expected = kept;
    expected.push_back("exp.tav");
    // Both lists are sorted, since the directory's order is not fixed.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> names = OtherFiles();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    // The link to elsewhere is removed neither through itself nor through its target.
    EXPECT_EQ(ReadAll(elsewhere), "not ours to delete");
}

TEST_F(ExperimentFile, SaveReplacesOnlyRegularFilesAndTrustedLinks) {
    work.Commit(3, 1, "safe");
    const std::string earlier = "kept";
    const fs::path victim = dir / "victim.tav";
    const fs::path shared = dir / "shared"; // a folder like /tmp: everyone writes, sticky
    fs::create_directory(shared);
    // World-writable and sticky (01777).
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    // A user id different from the test's own.
    const uid_t stranger = ::geteuid() + 4242;
    auto link = [](const fs::path& to, const fs::path& at, uid_t owner) {
        fs::create_symlink(to, at);
        // lchown sets the owner of the link itself, not of its target.
        ASSERT_EQ(::lchown(at.c_str(), owner, static_cast<gid_t>(-1)), 0);
    };
    ASSERT_EQ(::mkfifo((dir / "pipe.tav").c_str(), 0600), 0);
    ASSERT_EQ(::mknod((dir / "device.tav").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    link(victim, shared / "planted.tav", stranger);
    link(dir, shared / "planted-folder", stranger);
    link(victim, shared / "mine.tav", ::geteuid());
    const fs::path group = dir / "group"; // a group's shared folder: not sticky
    fs::create_directory(group);
    // Group-writable and setgid (02770) but not sticky, so the owner rule for links differs from
    // the shared folder's.
    ASSERT_EQ(::chmod(group.c_str(), 02770), 0);
    link(victim, group / "planted.tav", stranger);
    link(dir, group / "planted-folder", stranger);
    WriteAll(group / "theirs.tav", earlier);
    ASSERT_EQ(::chown((group / "theirs.tav").c_str(), stranger, static_cast<gid_t>(-1)), 0);

    const struct {
        const char* name;
        fs::path asked;
        const char* reason; // empty: saved
    } rows[] = {
        {"a pipe", dir / "pipe.tav", "it is not a regular file"},
        {"a device", dir / "device.tav", "it is not a regular file"},
        {"another user's link in a shared folder", shared / "planted.tav", "not followed"},
        {"another user's folder link there", shared / "planted-folder" / "victim.tav",
         "not followed"},
        {"a link into /proc", dir / "stdout.tav", "it is not a regular file"},
        {"the user's own link there", shared / "mine.tav", ""},
        {"another user's link in a group's folder", group / "planted.tav", "not followed"},
        {"another user's folder link there", group / "planted-folder" / "victim.tav",
         "not followed"},
        {"another user's file in a group's folder", group / "theirs.tav",
         "it belongs to another user"},
    };
    // The link points at the test process's own descriptor 1.
    fs::create_symlink("/proc/self/fd/1", dir / "stdout.tav");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The victim is rewritten each row, so each refusal is checked against "kept" and earlier
        // rows cannot affect later ones.
        WriteAll(victim, earlier);
        warnings.texts.clear();
        const bool saved = Save(row.asked);
        // An empty reason marks the one row expected to save.
        EXPECT_EQ(saved, *row.reason == '\0');
        if (saved) {
            EXPECT_EQ(fs::file_size(victim), 512u + 2560u);
            // The save writes through the user's own link to victim; the link itself stays a link.
            EXPECT_TRUE(fs::is_symlink(row.asked));
            continue;
        }
        ASSERT_EQ(warnings.texts.size(), 1u);
        // Each refusal gives exactly one message containing its reason, and victim keeps its
        // earlier text.
        EXPECT_NE(warnings.texts[0].find(row.reason), std::string::npos) << warnings.texts[0];
        EXPECT_EQ(ReadAll(victim), earlier);
    }
    // The pipe and the device still exist with their types unchanged, and the group folder's file
    // and link are untouched.
    EXPECT_EQ(fs::status(dir / "pipe.tav").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(dir / "device.tav").type(), fs::file_type::character);
    EXPECT_EQ(ReadAll(group / "theirs.tav"), earlier);
    EXPECT_TRUE(fs::is_symlink(group / "planted.tav"));
}

TEST_F(ExperimentFile, SavedFileKeepsPermissionsButNotSpecialBits) {
    const fs::path path = dir / "shared-with-group.tav";
    WriteAll(path, "old");
    // The mode is 07750: setuid, setgid and sticky bits on top of rwxr-x---.
    ASSERT_EQ(::chmod(path.c_str(), 06750 | S_ISVTX), 0);
    ASSERT_TRUE(Save(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits 0750 survive the save; the setuid, setgid and sticky bits are
    // dropped.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

TEST_F(ExperimentFile, PipesAndDevicesAreRefusedWithoutWaiting) {
    work.Commit(2, 0, "kept");
    const fs::path pipe = dir / "pipe.tav";
    const fs::path device = dir / "device.tav";
    // Opening a FIFO for reading blocks until a writer appears, so this test would hang if the
    // load opened the pipe before checking its type.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    for (const fs::path& path : {pipe, device}) {
        SCOPED_TRACE(path.string());
        warnings.texts.clear();
        EXPECT_FALSE(Load(path));
        EXPECT_EQ(warnings.texts, std::vector<std::string>{" " + path.string() +
                                                           " cannot be loaded: it is not a "
                                                           "regular file. "});
        // Neither refusal starts a fresh experiment or changes the committed record.
        EXPECT_EQ(work.freshStarts, 1);
        EXPECT_EQ(work.header.NumRecords, 1);
    }
}
