// The log beside a window's work file: written whole once, then grown line by line in the same
// file, and never written through a link or over another user's file.

#include "files/work_file_log.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tav;
using namespace tav::testing;
namespace fs = std::filesystem;

namespace {

// Uses lstat, so a symbolic link reports its own inode rather than its target's; when lstat fails
// the result is 0.
ino_t InodeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Restart writes the whole log once and Append adds lines after it. The inode must stay the same
// and the mode 0600, and after each Append the file must already hold every line written so far.
TEST(GrowingWorkFileLog, GrowsInTheSameFileAndHoldsEveryLineAtOnce) {
    const TempDir dir;
    const fs::path work = dir.path / "TAV123456";
    const fs::path log = WorkFileLogPath(work);
    GrowingWorkFileLog growing;
    ASSERT_TRUE(growing.Restart(work, "a\n"));
    // Taken right after Restart, so that a later match shows Append grew this same file instead of
    // replacing it.
    const ino_t first = InodeOf(log);
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string expected = "a\n";
    for (const char* line : {"b\n", "c\n", "d\n"}) {
        ASSERT_TRUE(growing.Append(work, line));
        expected += line;
        EXPECT_EQ(ReadAll(log), expected) << "another process reads every line written so far";
    }
    EXPECT_EQ(InodeOf(log), first) << "appended, not written anew";
    // The growing log belongs to the work file it was restarted for, so an Append naming a
    // different work file returns false.
    EXPECT_FALSE(growing.Append(dir.path / "TAV654321", "e\n")) << "another work file's log";

    ASSERT_TRUE(growing.Restart(work, "whole\n"));
    EXPECT_EQ(ReadAll(log), "whole\n");
    // The listing holds only the log, so whatever Restart used while writing the whole file has
    // not stayed in the folder.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"TAV123456.log"})) << "no hidden file left";
}

// Each row places something at the log's path before the first Restart. Both calls must then
// return false, victim.txt must still read "mine\n", and a planted plain file must keep
// "theirs\n".
TEST(GrowingWorkFileLog, NeverWritesThroughALinkOrOverAnotherUsersFile) {
    const TempDir dir;
    const fs::path work = dir.path / "TAV123456";
    const fs::path log = WorkFileLogPath(work);
    const fs::path victim = dir.path / "victim.txt";
    struct Row {
        const char* name;
        void (*plant)(const fs::path& log, const fs::path& victim);
    } rows[] = {
        {"a link", [](const fs::path& l, const fs::path& v) { fs::create_symlink(v, l); }},
        {"another user's file",
         [](const fs::path& l, const fs::path&) {
             WriteAll(l, "theirs\n");
             // An ASSERT inside this lambda returns only from the lambda, but its failure is still
             // recorded against the test.
             ASSERT_EQ(::chown(l.c_str(), 12345, 12345), 0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteAll(victim, "mine\n");
        row.plant(log, victim);
        // A fresh object for each row, so nothing from the previous row's attempt carries over.
        GrowingWorkFileLog growing;
        EXPECT_FALSE(growing.Restart(work, "log\n"));
        EXPECT_FALSE(growing.Append(work, "more\n"));
        EXPECT_EQ(ReadAll(victim), "mine\n");
        if (!fs::is_symlink(log)) {
            EXPECT_EQ(ReadAll(log), "theirs\n");
        }
        // fs::remove deletes a link itself and not its target, so the next row starts with only
        // victim.txt in the folder.
        fs::remove(log);
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"victim.txt"})) << "nothing left behind";
    }
}
