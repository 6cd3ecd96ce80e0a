// Finding the work files that a copy of the program left behind when it ended without closing:
// which files are offered, how many records they hold, and that a file in use or not the user's
// own is never touched.

#include "experiment/left_over_work_files.h"
#include "scratch_folder.h"
#include "work_file_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tav;
using namespace tav::testing;
namespace fs = std::filesystem;

namespace {

// Each test gets its own scratch folder. dir is declared after scratch, so it is initialised from
// a folder that already exists.
class LeftOverWorkFiles : public ::testing::Test {
protected:
    // An empty path means the scratch folder could not be made, and the test stops at once.
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    // Starts a work file in the folder, commits the given number of records, then abandons it.
    // Abandon returns the path of the file left behind, as by a copy that ended without closing.
    fs::path LeaveWorkFile(int records) {
        WorkFileMaker maker;
        EXPECT_TRUE(maker.Start(dir));
        maker.Commit(records);
        return maker.Abandon();
    }

    // Keeps only the paths, so the found files are released when this returns. Later searches in
    // the same test can therefore find them again.
    std::vector<fs::path> FoundPaths() {
        std::vector<fs::path> paths;
        for (const LeftOverWorkFile& file : FindLeftOverWorkFiles(dir))
            paths.push_back(file.path());
        return paths;
    }

    TempDir scratch;
    const fs::path dir = scratch.path;
};

TEST_F(LeftOverWorkFiles, AnAbandonedWorkFileIsFoundWithItsRecords) {
    const fs::path left = LeaveWorkFile(3);
    const auto found = FindLeftOverWorkFiles(dir);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path(), left);
    EXPECT_EQ(found[0].records(), 3);
}

// A maker that is still running has not been abandoned, so the search must skip its file and leave
// it in place.
TEST_F(LeftOverWorkFiles, AWorkFileInUseIsNeverOffered) {
    WorkFileMaker running;
    ASSERT_TRUE(running.Start(dir));
    running.Commit(2);
    EXPECT_TRUE(FindLeftOverWorkFiles(dir).empty());
    EXPECT_TRUE(fs::exists(running.header.FileName));
}

TEST_F(LeftOverWorkFiles, AFileFoundStaysLockedUntilReleased) {
    LeaveWorkFile(1);
    {
        // While "first" holds the file, a second search must not claim it as well.
        const auto first = FindLeftOverWorkFiles(dir);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_TRUE(FindLeftOverWorkFiles(dir).empty()) << "a second copy took it as well";
    }
    // Once the found list goes out of scope the file is released and is offered again.
    EXPECT_EQ(FindLeftOverWorkFiles(dir).size(), 1u);
}

TEST_F(LeftOverWorkFiles, RecordCountFollowsWhatTheFileHolds) {
    struct Row {
        const char* name;
        int committed;
        // An empty optional leaves the header's count as committed. An empty expected value means
        // the file must not be offered.
        std::optional<int> headerSays; // nothing: as committed
        std::optional<int> expected;   // nothing: the file is not offered
    };
    // The count offered follows the records the file actually holds, whatever the header says. For
    // example, a header saying 3 over one committed record gives 1. Only a negative header count
    // stops the file being offered.
    const Row rows[] = {
        {"header and records agree", 2, {}, 2},
        {"crash before the header was rewritten", 2, 0, 2},
        {"kill between a record's write and the header's", 3, 2, 3},
        {"header promises more than the file holds", 1, 3, 1},
        {"nothing recorded", 0, {}, 0},
        {"header gives a negative count", 1, -2, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WorkFileMaker maker;
        ASSERT_TRUE(maker.Start(dir));
        maker.Commit(row.committed);
        if (row.headerSays)
            maker.SayRecords(*row.headerSays);
        const fs::path path = maker.Abandon();
        const auto found = FindLeftOverWorkFiles(dir);
        // ASSERT, so found[0] is read only when a file was offered.
        ASSERT_EQ(found.size(), row.expected ? 1u : 0u);
        if (row.expected) {
            EXPECT_EQ(found[0].records(), *row.expected);
        }
        // Deleting the row's file lets the next row's search see only its own file.
        fs::remove(path);
    }
}

TEST_F(LeftOverWorkFiles, OnlyTheUsersOwnPrivateWorkFilesAreOffered) {
    struct Row {
        const char* name;
        // Each row turns a fresh abandoned work file into the case under test and returns the path
        // to check afterwards.
        std::function<fs::path(const fs::path& left)> make; // from an abandoned work file
        bool offered;
    };
    const Row rows[] = {
        {"an abandoned work file", [](const fs::path& left) { return left; }, true},
        {"another name",
         [](const fs::path& left) {
             // A name that does not follow the work file's own pattern is never offered, even with
             // work-file contents.
             fs::rename(left, left.parent_path() / "TAVnotes.tav");
             return left.parent_path() / "TAVnotes.tav";
         },
         false},
        {"readable by others",
         [](const fs::path& left) {
             ::chmod(left.c_str(), 0644);
             // Mode 0644 lets group and others read the file, so it is no longer private.
             return left;
         },
         false},
        {"a symbolic link to a work file",
         [](const fs::path& left) {
             const fs::path real = left.parent_path() / "real.tav";
             fs::rename(left, real);
             // The original name becomes a symbolic link to the renamed file. An expected count of
             // zero means neither the link nor its target is offered.
             fs::create_symlink(real, left);
             return left;
         },
         false},
        {"a second hard link",
         [](const fs::path& left) {
             // A second name for the same file raises its link count to two, and the search must
             // refuse it.
             fs::create_hard_link(left, left.parent_path() / "other.tav");
             return left;
         },
         false},
        {"no header",
         [](const fs::path& left) {
             // One hundred bytes is too short to hold a header.
             fs::resize_file(left, 100);
             return left;
         },
         false},
        {"not a data file",
         [](const fs::path& left) {
             // Six hundred bytes are long enough for a header but do not have a header's form.
             std::ofstream(left, std::ios::trunc) << std::string(600, 'x');
             return left;
         },
         false},
        {"a pipe (must not block)",
         [](const fs::path& left) {
             // A FIFO at the work file's name. Opening it for reading with no writer could block,
             // so the search must not open it that way.
             fs::remove(left);
             ::mkfifo(left.c_str(), 0600);
             return left;
         },
         false},
        {"another user's", // meaningful when the tests run with the right to give files away
         [](const fs::path& left) {
             // Giving a file away needs root. Without root the file is removed instead, so the row
             // still expects nothing offered.
             if (::geteuid() == 0)
                 EXPECT_EQ(::chown(left.c_str(), 65534, 65534), 0);
             else
                 fs::remove(left);
             return left;
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = row.make(LeaveWorkFile(1));
        // symlink_status does not follow links, so a link or a FIFO counts as present as it is.
        const bool existed = fs::exists(fs::symlink_status(path));
        EXPECT_EQ(FoundPaths().size(), row.offered ? 1u : 0u);
        // The search must neither delete the entry nor create one.
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), existed) << "the file was touched";
        // Errors are collected rather than thrown, so a leftover entry that cannot be removed does
        // not end the loop. Each row then starts from an empty folder.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove(entry.path(), ignored);
    }
}

TEST_F(LeftOverWorkFiles, RemoveDeletesOnlyTheFileThatWasFound) {
    const fs::path left = LeaveWorkFile(1);
    {
        auto found = FindLeftOverWorkFiles(dir);
        ASSERT_EQ(found.size(), 1u);
        // remove succeeds for the file exactly as it was found.
        EXPECT_TRUE(found[0].remove());
    }
    EXPECT_FALSE(fs::exists(left));

    const fs::path second = LeaveWorkFile(1);
    auto found = FindLeftOverWorkFiles(dir);
    ASSERT_EQ(found.size(), 1u);
    // The found file is moved away and a different file is written under its old name. remove must
    // notice that the file now at the path is not the one it found, refuse, and leave the new file
    // in place.
    fs::rename(second, dir / "moved");
    std::ofstream(second) << "a new file under the old name";
    EXPECT_TRUE(FailedWith(found[0].remove(), FileFailure::Refused));
    EXPECT_TRUE(fs::exists(second));
}

TEST(WorkFile, IsPrivateAndRemovedWhenClosed) {
    const TempDir scratch;
    const fs::path dir = scratch.path;
    ASSERT_FALSE(dir.empty());
    TFileHeader header;
    ASSERT_TRUE(CreateWorkFile(header, dir));
    EXPECT_EQ(fs::path(header.FileName).parent_path(), dir);
    // Only the owner may read or write the new work file, which is mode 0600.
    EXPECT_EQ(fs::status(header.FileName).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // The name is copied before closing, so the check does not depend on what CloseWorkFile leaves
    // in the header.
    const fs::path name = header.FileName;
    CloseWorkFile(header);
    EXPECT_FALSE(fs::exists(name));
}

TEST(LeftOverWorkFilesFolder, AMissingFolderGivesNothing) {
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(FindLeftOverWorkFiles("/nonexistent-tav-folder/none").empty());
}

} // namespace
