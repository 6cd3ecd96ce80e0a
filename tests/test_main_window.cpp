// The main window driven tick by tick: sweep cycle, playback and overlays, cursors, drugs.

#include "gui_harness.h"

#include "dialogs/drug_dialog.h"
#include "files/data_file.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tav;
using namespace tav::testing;

namespace {

std::vector<std::vector<int>> ReferenceCounts(const std::string& name) {
    std::ifstream in(std::string(TAV_TEST_DATA) + "/" + name);
    std::vector<std::vector<int>> sweeps;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("sweep", 0) == 0)
            continue;
        std::istringstream words(line);
        std::vector<int> counts;
        int c = 0;
        while (words >> c)
            counts.push_back(c);
        if (counts.size() == 1024)
            sweeps.push_back(counts);
    }
    return sweeps;
}

int CountPixels(const QImage& image, QRgb color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    return count;
}

constexpr QRgb Blue = 0x0000FF;
constexpr QRgb Aqua = 0x00FFFF;

} // namespace

TEST(SweepCycle, CommitsNumberedRecordsToTheWorkFile) {
    GuiHarness h;
    auto& w = *h.window;
    EXPECT_EQ(w.edRecordNum->text(), "No Records ");
    EXPECT_FALSE(w.ScrollRecord->isEnabled());
    EXPECT_FALSE(h.state().WorkHeader.Unsaved);

    for (int n = 1; n <= 3; ++n) {
        w.bRecordClick();
        EXPECT_FALSE(w.bRecord->isEnabled());
        while (h.state().LoopState != lsCommitRecord)
            w.Timer1Timer();
        w.Timer1Timer(); // commit
        EXPECT_EQ(w.edRecordNum->text(), QString(" Rec. %1 ").arg(n));
        EXPECT_TRUE(w.bRecord->isEnabled());
        h.RunUntilIdle();
        EXPECT_EQ(w.edRecordNum->text(), QString(" Rec. %1/%1 ").arg(n));
    }
    const TFileHeader& header = h.state().WorkHeader;
    EXPECT_TRUE(header.Unsaved);
    EXPECT_EQ(header.NumRecords, 3);
    EXPECT_EQ(std::filesystem::file_size(header.FileName), 512u + 3u * 2560u);
    std::ifstream file(header.FileName, std::ios::binary);
    std::string block(512, '\0');
    file.read(block.data(), 512);
    EXPECT_NE(block.find("NR=3\r\n"), std::string::npos);
}
