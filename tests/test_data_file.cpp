// The data file: header block, analysis blocks, sample encoding, the corrections made when a
// header is read, and refusal of layouts and record numbers the program cannot hold.

#include "files/data_file.h"

#include "file_size_limit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tav;
using tav::testing::FileSizeLimit;
using namespace std::string_literals;

namespace {

// Collects every warning text the code under test sends to its sink, so a test can compare the
// whole list. The sink captures `this`, so a Warnings must stay where it was made: a copy's sink
// would still push into the original's list.
struct Warnings {
    std::vector<std::string> texts;
    WarningSink sink = [this](const std::string& text) { texts.push_back(text); };
};

// A temporary file, removed at the end of the test.
class TempFile {
public:
    // mkstemp makes a unique empty file and fills in the XXXXXX of `pattern`. Its descriptor is
    // closed and the path is opened again with "w+b", so the tests get a FILE* that can both write
    // and read. A failing mkstemp throws, which ends the test before any header code runs.
    TempFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavtestXXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            throw std::runtime_error("cannot create a temporary file");
        ::close(fd);
        path_ = pattern;
        file_ = std::fopen(path_.c_str(), "w+b");
    }
    // Closes the handle before removing the file, so the header code's last writes reach the file
    // first.
    ~TempFile() {
        if (file_ != nullptr)
            std::fclose(file_);
        std::filesystem::remove(path_);
    }
    // Copies are deleted because two copies would close the same FILE* and remove the same path
    // twice.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // The header code writes and reads through this handle. ReopenReadOnly replaces it, so a
    // header that took the old one must be given the new one, as the short-write tests do.
    std::FILE* get() const { return file_; }
    const std::string& path() const { return path_; }

    // Closes the file and opens it again for reading only.
    void ReopenReadOnly() {
        // Later writes through the new handle fail, which is how the short-write tests make the
        // header and record writers report a failure.
        std::fclose(file_);
        file_ = std::fopen(path_.c_str(), "rb");
    }

    void Write(const std::string& bytes) {
        // Seeks to the end so each call adds its bytes after the ones already there, whatever the
        // code under test left the position at. The flush puts them in the file before it is read.
        std::fseek(file_, 0, SEEK_END);
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        std::fflush(file_);
    }

    std::string Contents() const {
        // Flushes first so bytes still buffered by the code under test are counted. The size comes
        // from ftell at the end, and the read starts at 0. The resize keeps only what a short read
        // returned. The file position is left at the end.
        std::fflush(file_);
        std::fseek(file_, 0, SEEK_END);
        const long size = std::ftell(file_);
        std::string bytes(static_cast<size_t>(size), '\0');
        std::fseek(file_, 0, SEEK_SET);
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), file_);
        bytes.resize(got);
        return bytes;
    }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

// The ident text of a new experiment, leading and trailing blanks included; it appears verbatim
// after "ID=" in the expected block.
const char* const DefaultIdent = " Put Name/Group/Experiment info. here ";

// The work header of a new experiment, on `file`.
TFileHeader NewHeader(const TempFile& file) {
    // One channel of 1024 two-byte samples makes 2048 data bytes. With a 512-byte analysis block
    // that is a 2560-byte record, starting after the 512-byte header block. For example, dt 0.001f
    // seconds is written as DT in milliseconds: 0.001f widens to 0.001000000047497451, which times
    // 1000 and printed to 15 digits gives "1.00000004749745".
    TFileHeader h;
    h.FileName = file.path();
    h.FileHandle = file.get();
    h.NumChannels = 1;
    h.NumSamples = 1024;
    h.NumRecordSamples = 1024;
    h.AnalysisBytes = 512;
    h.DataBytes = 2048;
    h.RecordBytes = 2560;
    h.DataStart = 512;
    h.NumRecords = 0;
    h.CurrentRecord = 0;
    h.dt = 0.001f;
    h.IdentLine = DefaultIdent;
    h.Version = 7.0f;
    h.ADCVoltageRange = 0.15f;
    return h;
}

TChannels NewChannels() {
    // Fills every slot of TChannels, not only the first NumChannels, so two-channel tests find the
    // second channel set up. ChannelOffset is the slot index, which the writer prints as YO0=0 and
    // YO1=1. A CalibrationFactor of 0.001 is written in milli units as YG0=1.00000004749745.
    TChannels channels;
    for (size_t k = 0; k < channels.size(); ++k) {
        TChannel& ch = channels[k];
        ch.CalibrationFactor = 0.001f;
        ch.Gain = 1.0f;
        ch.Units = "mV";
        ch.Name = "Vm";
        ch.ChannelOffset = static_cast<int32_t>(k);
        ch.ADCZero = 0;
    }
    return channels;
}

// The exact lines WriteFileHeader gives for NewHeader and NewChannels, in this order. NBD=4 is
// 1024 samples × 2 bytes over 512-byte blocks. Reading reverses this: one channel gets NBD × 256
// samples.
const std::vector<std::string> NewExperimentLines = {"VER=7",
                                                     "NC=1",
                                                     "NBA=1",
                                                     "NBD=4",
                                                     "AD=0.150000005960464",
                                                     "NR=0",
                                                     "DT=1.00000004749745",
                                                     "NZ=0",
                                                     "YO0=0",
                                                     "YU0=mV",
                                                     "YN0=Vm",
                                                     "YG0=1.00000004749745",
                                                     "YAG0=1",
                                                     "YZ0=0",
                                                     "YR0=0",
                                                     "ID= Put Name/Group/Experiment info. here "};

// Header lines joined with CR LF and padded with zero bytes to the 512-byte block.
std::string HeaderBlock(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    // The resize also cuts text longer than 512 bytes, so every expected block has the size of the
    // header block.
    text.resize(512, '\0');
    return text;
}

// The new experiment's lines with the line of `key` replaced (or dropped when `line` is empty)
// and `extra` lines added at the end.
std::vector<std::string> Edited(std::vector<std::pair<std::string, std::string>> changes,
                                std::vector<std::string> extra = {}) {
    std::vector<std::string> lines;
    for (const auto& line : NewExperimentLines) {
        std::string kept = line;
        // A change applies when its key is a prefix of the line. If more than one key matches, the
        // last in the list wins.
        for (const auto& [key, replacement] : changes)
            if (line.starts_with(key))
                kept = replacement;
        // Dropping a line with an empty replacement lets a test move the ID line after its extra
        // lines, as the two-channel test does.
        if (!kept.empty())
            lines.push_back(kept);
    }
    // Extra lines go after the ID line's old place, at the end of the block.
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

uint16_t WordAt(const std::string& bytes, size_t offset) {
    // Assembles a little-endian 16-bit word. The shift binds tighter than `|`, so the second byte
    // lands in the high half.
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

float FloatAt(const std::string& bytes, size_t offset) {
    // Assembles four little-endian bytes and reinterprets them as an IEEE float.
    uint32_t bits = 0;
    for (size_t i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return std::bit_cast<float>(bits);
}

TAnalysisBlock CommittedBlock(float number) {
    // The status and type texts are 8 and 4 characters, filling bytes 0–7 and 8–11 of the block. A
    // dt of 1e-5 s is stored as 0.01 ms.
    TAnalysisBlock block;
    block.RecordStatus = "ACCEPTED";
    block.RecordType = "TEST";
    block.RecordNumber = number;
    block.dt = 1e-5f;
    block.ChannelRange = {0.15f, 0.15f};
    block.Ident = "ab";
    return block;
}

// Appends record NumRecords + 1 holding `value` in every sample.
void AppendRecord(TFileHeader& header, int16_t value, const WarningSink& sink = {}) {
    // The buffer is SampleBufferSize long, more than one record needs. NumRecords is raised before
    // the write because record numbers beyond NumRecords are refused. A failing ASSERT here ends
    // only this helper, not the calling test.
    std::vector<int16_t> samples(SampleBufferSize, value);
    ++header.NumRecords;
    ASSERT_TRUE(WriteRecord(header, CommittedBlock(static_cast<float>(header.NumRecords)),
                            header.NumRecords, samples, sink));
}

} // namespace

TEST(WriteFileHeader, NewExperimentBlockByteForByte) {
    // The writer must produce exactly one 512-byte block and no warnings for a new experiment.
    TempFile file;
    Warnings w;
    ASSERT_TRUE(WriteFileHeader(NewHeader(file), NewChannels(), w.sink));
    const std::string bytes = file.Contents();
    ASSERT_EQ(bytes.size(), 512u);
    EXPECT_EQ(bytes, HeaderBlock(NewExperimentLines));
    EXPECT_TRUE(w.texts.empty());
}

TEST(WriteFileHeader, SecondChannelLinesFollowTheFirst) {
    TempFile file;
    TFileHeader header = NewHeader(file);
    // DataBytes stays 2048 in the header, yet the expected block has NBD=8: 2 channels × 1024
    // samples × 2 bytes / 512. The second channel's lines follow the first's, and the ID line
    // moves to the end.
    header.NumChannels = 2;
    TChannels channels = NewChannels();
    channels[1].Name = "Im";
    channels[1].Units = "nA";
    channels[1].ADCZero = -3;
    ASSERT_TRUE(WriteFileHeader(header, channels, {}));
    EXPECT_EQ(file.Contents(),
              HeaderBlock(Edited({{"NC=", "NC=2"}, {"NBD=", "NBD=8"}, {"ID=", ""}},
                                 {"YO1=1", "YU1=nA", "YN1=Im", "YG1=1.00000004749745", "YAG1=1",
                                  "YZ1=-3", "YR1=0", "ID="s + DefaultIdent})));
}

TEST(WriteFileHeader, OverlongIdentLineIsLeftOut) {
    TempFile file;
    TFileHeader header = NewHeader(file);
    // About 152 characters of other lines and keys plus 400 characters exceed the 512-byte block.
    // The writer therefore warns " Array Full " and writes an empty "ID=".
    header.IdentLine = std::string(400, 'x'); // after 152 characters of other lines and key
    Warnings w;
    ASSERT_TRUE(WriteFileHeader(header, NewChannels(), w.sink));
    EXPECT_EQ(w.texts, std::vector<std::string>{" Array Full "});
    const std::string bytes = file.Contents();
    EXPECT_EQ(bytes, HeaderBlock(Edited({{"ID=", "ID="}})));

    // Reading it back keeps the line the reader had.
    TFileHeader reader = NewHeader(file);
    // An empty ID line read from the file leaves the reader's own IdentLine untouched.
    reader.IdentLine = "kept";
    TChannels channels = NewChannels();
    ASSERT_TRUE(ReadFileHeader(reader, channels, {}));
    EXPECT_EQ(reader.IdentLine, "kept");
}

TEST(WriteFileHeader, IdentLineRoomHoldsAtAnyRecordCountAndZeroLevel) {
    TempFile file;
    TFileHeader header = NewHeader(file);
    TChannels channels = NewChannels();
    // The room must already allow for the widest values other lines can take, so a line that fits
    // now still fits later.
    const int32_t room = IdentLineRoom(header, channels);
    EXPECT_GT(room, 300);

    // Thousands of records and a dragged zero level later, a line that filled the room fits.
    header.NumRecords = std::numeric_limits<int32_t>::max();
    channels[0].ADCZero = -2048;
    header.IdentLine = std::string(static_cast<size_t>(room), 'x');
    Warnings w;
    ASSERT_TRUE(WriteFileHeader(header, channels, w.sink));
    EXPECT_TRUE(w.texts.empty());
    TFileHeader reader = NewHeader(file);
    ASSERT_TRUE(ReadFileHeader(reader, channels, {}));
    EXPECT_EQ(reader.IdentLine, header.IdentLine);

    // "Membrane potential" has 18 characters against the 2 of "Vm", so the room shrinks by exactly
    // the 16 extra characters of the YN0 line.
    channels[0].Name = "Membrane potential"; // 16 characters longer than "Vm"
    EXPECT_EQ(IdentLineRoom(header, channels), room - 16);
}

TEST(WriteFileHeader, ShortWriteWarns) {
    TempFile file;
    // On the read-only handle the writer must return false and send " File Header Write - Failed
    // ".
    file.ReopenReadOnly();
    Warnings w;
    EXPECT_FALSE(WriteFileHeader(NewHeader(file), NewChannels(), w.sink));
    EXPECT_EQ(w.texts, std::vector<std::string>{" File Header Write - Failed "});
}

TEST(ReadFileHeader, NewExperimentRoundTrip) {
    TempFile file;
    ASSERT_TRUE(WriteFileHeader(NewHeader(file), NewChannels(), {}));
    // Only the handle is set, so every value checked below comes from the block. DataBytes is 1024
    // × 2, RecordBytes is 512 + 2048, dt is DT=1 ms × 0.001, and CalibrationFactor is YG0 × 0.001.
    TFileHeader h;
    h.FileHandle = file.get();
    TChannels channels{};
    Warnings w;
    ASSERT_TRUE(ReadFileHeader(h, channels, w.sink));
    EXPECT_TRUE(w.texts.empty());
    EXPECT_EQ(h.Version, 7.0f);
    EXPECT_EQ(h.NumChannels, 1);
    EXPECT_EQ(h.NumSamples, 1024);
    EXPECT_EQ(h.NumRecordSamples, 1024);
    EXPECT_EQ(h.DataBytes, 2048);
    EXPECT_EQ(h.AnalysisBytes, 512);
    EXPECT_EQ(h.RecordBytes, 2560);
    EXPECT_EQ(h.DataStart, 512);
    EXPECT_EQ(h.NumRecords, 0);
    EXPECT_EQ(h.dt, 0.001f);
    EXPECT_EQ(h.ADCVoltageRange, 0.15f);
    EXPECT_EQ(h.IdentLine, DefaultIdent);
    EXPECT_EQ(channels[0].ChannelOffset, 0);
    EXPECT_EQ(channels[0].Units, "mV");
    EXPECT_EQ(channels[0].Name, "Vm");
    EXPECT_EQ(channels[0].CalibrationFactor, 0.001f);
    EXPECT_EQ(channels[0].Gain, 1.0f);
    EXPECT_EQ(channels[0].ADCZero, 0);
    EXPECT_EQ(channels[0].YR, 0);
}

TEST(ReadFileHeader, Corrections) {
    // Each row is a header block, zero bytes standing in for the records, the check to run and the
    // warnings expected.
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        size_t bytesAfterHeader; // file length beyond the header block
        std::function<void(const TFileHeader&, const TChannels&)> check;
        std::vector<std::string> warnings;
    };
    const std::vector<std::string> none;
    const std::vector<std::string> corrected = {" Number of records in file corrected."};
    const Row rows[] = {
        {"record count 0 corrected from the file length", NewExperimentLines, 3 * 2560 + 100,
         [](const TFileHeader& h, const TChannels&) { EXPECT_EQ(h.NumRecords, 3); }, corrected},
        {"record count 0 in a header-only file stays 0", NewExperimentLines, 0,
         [](const TFileHeader& h, const TChannels&) { EXPECT_EQ(h.NumRecords, 0); }, none},
        {"record count 0 with less than one record stays 0", NewExperimentLines, 2559,
         [](const TFileHeader& h, const TChannels&) { EXPECT_EQ(h.NumRecords, 0); }, none},
        {"a non-zero count is used whatever the length", Edited({{"NR=", "NR=5"}}), 3 * 2560,
         [](const TFileHeader& h, const TChannels&) { EXPECT_EQ(h.NumRecords, 5); }, none},
        {"letters for the record count give 1", Edited({{"NR=", "NR=many"}}), 0,
         [](const TFileHeader& h, const TChannels&) { EXPECT_EQ(h.NumRecords, 1); }, none},
        {"NBA=3 changes nothing", Edited({{"NBA=", "NBA=3"}}), 0,
         [](const TFileHeader& h, const TChannels&) {
             EXPECT_EQ(h.AnalysisBytes, 512);
             EXPECT_EQ(h.RecordBytes, 2560);
         },
         none},
        {"no NBD with one channel gives 512 samples", Edited({{"NBD=", ""}}), 0,
         [](const TFileHeader& h, const TChannels&) {
             // With no NBD line and one channel the reader uses 512 samples, so data bytes are
             // 1024 and a record is 512 + 1024 = 1536.
             EXPECT_EQ(h.NumSamples, 512);
             EXPECT_EQ(h.DataBytes, 1024);
             EXPECT_EQ(h.RecordBytes, 1536);
         },
         none},
        {"NBD=64 gives the largest record", Edited({{"NBD=", "NBD=64"}}), 0,
         [](const TFileHeader& h, const TChannels&) { EXPECT_EQ(h.NumSamples, 16384); }, none},
        {"letters for the range give 1 V", Edited({{"AD=", "AD=volts"}}), 0,
         [](const TFileHeader& h, const TChannels&) { EXPECT_EQ(h.ADCVoltageRange, 1.0f); }, none},
        {"an empty range keeps the reader's value", Edited({{"AD=", "AD="}}), 0,
         [](const TFileHeader& h, const TChannels&) { EXPECT_EQ(h.ADCVoltageRange, 0.25f); }, none},
        {"no DT leaves a thousandth of the reader's value", Edited({{"DT=", ""}}), 0,
         [](const TFileHeader& h, const TChannels&) { EXPECT_EQ(h.dt, 0.002f); }, none},
        {"intervals and calibration in milli units",
         Edited({{"DT=", "DT=0.01"}, {"YG0=", "YG0=2"}}), 0,
         [](const TFileHeader& h, const TChannels& c) {
             // DT=0.01 ms gives 1e-5 s, and YG0=2 in milli units gives 0.002.
             EXPECT_EQ(h.dt, 1e-5f);
             EXPECT_EQ(c[0].CalibrationFactor, 0.002f);
         },
         none},
        {"gain 0 becomes 1", Edited({{"YAG0=", "YAG0=0"}}), 0,
         [](const TFileHeader&, const TChannels& c) { EXPECT_EQ(c[0].Gain, 1.0f); }, none},
        {"no name and no units", Edited({{"YN0=", ""}, {"YU0=", ""}}), 0,
         [](const TFileHeader&, const TChannels& c) {
             EXPECT_EQ(c[0].Name, "ADC0");
             EXPECT_EQ(c[0].Units, "??");
         },
         none},
        {"name and units starting with a zero byte",
         Edited({{"YN0=", "YN0=\0x"s}, {"YU0=", "YU0=\0"s}}), 0,
         [](const TFileHeader&, const TChannels& c) {
             EXPECT_EQ(c[0].Name, "??");
             EXPECT_EQ(c[0].Units, "??");
         },
         none},
        {"version 5, two channels: offsets in channel order",
         Edited({{"VER=", "VER=5"}, {"NC=", "NC=2"}, {"NBD=", "NBD=8"}, {"YO0=", ""}}), 0,
         [](const TFileHeader& h, const TChannels& c) {
             // NBD=8 is 2048 record samples, 1024 per channel. With YO0 dropped and no YO1 line, a
             // version 5 file takes offsets in channel order. Channel 1 gets the default name ADC1
             // and gain 1.
             EXPECT_EQ(h.NumSamples, 1024);
             EXPECT_EQ(h.NumRecordSamples, 2048);
             EXPECT_EQ(c[0].ChannelOffset, 0);
             EXPECT_EQ(c[1].ChannelOffset, 1);
             EXPECT_EQ(c[1].Name, "ADC1");
             EXPECT_EQ(c[1].Gain, 1.0f);
         },
         none},
        {"version 7, two channels: offsets reversed",
         Edited({{"NC=", "NC=2"}, {"NBD=", "NBD=8"}, {"YO0=", ""}}), 0,
         [](const TFileHeader&, const TChannels& c) {
             // The same layout at version 7 gets the offsets the other way round.
             EXPECT_EQ(c[0].ChannelOffset, 1);
             EXPECT_EQ(c[1].ChannelOffset, 0);
         },
         none},
        {"ident line keeps its blanks", Edited({{"ID=", "ID=  two  "}}), 0,
         [](const TFileHeader& h, const TChannels&) { EXPECT_EQ(h.IdentLine, "  two  "); }, none},
    };
    // SCOPED_TRACE names the row in any failure. The ASSERT ends the whole test at the first row
    // whose read fails.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFile file;
        file.Write(HeaderBlock(row.lines) + std::string(row.bytesAfterHeader, '\0'));
        TFileHeader h = NewHeader(file);
        // Reader values that differ from the file's, so a row can tell which values came from the
        // file and which were kept.
        h.ADCVoltageRange = 0.25f;
        h.dt = 2.0f;
        TChannels channels = NewChannels();
        Warnings w;
        ASSERT_TRUE(ReadFileHeader(h, channels, w.sink));
        row.check(h, channels);
        EXPECT_EQ(w.texts, row.warnings);
    }
}

TEST(ReadFileHeader, RefusesLayoutsItCannotHold) {
    struct Row {
        const char* name;
        std::vector<std::string> lines;
    };
    // The accepted layouts are 1 or 2 channels and at most 16384 record samples. For example,
    // NBD=65 gives 65 × 256 = 16640, and two channels at NBD=100 give 25600. NBD=2147483647 times
    // 256 is beyond the int32 range, and it must still be refused.
    const Row rows[] = {
        {"no channels", Edited({{"NC=", "NC=0"}})},
        {"three channels", Edited({{"NC=", "NC=3"}})},
        {"negative channels", Edited({{"NC=", "NC=-1"}})},
        {"no sample blocks", Edited({{"NBD=", "NBD=0"}})},
        {"negative sample blocks", Edited({{"NBD=", "NBD=-4"}})},
        {"more than 16384 samples", Edited({{"NBD=", "NBD=65"}})},
        {"more than 16384 samples in two channels", Edited({{"NC=", "NC=2"}, {"NBD=", "NBD=100"}})},
        {"far more than 16384 samples", Edited({{"NBD=", "NBD=2147483647"}})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFile file;
        file.Write(HeaderBlock(row.lines));
        TFileHeader h = NewHeader(file);
        // Marker values: a refused read must leave the header and both channels exactly as they
        // were, with a single non-empty warning.
        h.NumRecords = 4;
        h.IdentLine = "before";
        TChannels channels = NewChannels();
        channels[0].Name = "before";
        channels[1].Units = "before";
        Warnings w;
        EXPECT_FALSE(ReadFileHeader(h, channels, w.sink));
        ASSERT_EQ(w.texts.size(), 1u);
        EXPECT_FALSE(w.texts[0].empty());
        EXPECT_EQ(h.NumChannels, 1);
        EXPECT_EQ(h.NumSamples, 1024);
        EXPECT_EQ(h.DataBytes, 2048);
        EXPECT_EQ(h.NumRecords, 4);
        EXPECT_EQ(h.IdentLine, "before");
        EXPECT_EQ(channels[0].Name, "before");
        EXPECT_EQ(channels[1].Units, "before");
        EXPECT_EQ(channels[0].CalibrationFactor, 0.001f);
    }
}

TEST(ReadFileHeader, ShortBlockChangesNothing) {
    TempFile file;
    // Fewer than 512 bytes: the read fails with " File Header Read - Failed " and nothing is
    // changed.
    file.Write("VER=7\r\nNC=1\r\n");
    TFileHeader h = NewHeader(file);
    h.NumRecords = 4;
    TChannels channels = NewChannels();
    channels[0].Name = "before";
    Warnings w;
    EXPECT_FALSE(ReadFileHeader(h, channels, w.sink));
    EXPECT_EQ(w.texts, std::vector<std::string>{" File Header Read - Failed "});
    EXPECT_EQ(h.NumRecords, 4);
    EXPECT_EQ(channels[0].Name, "before");
}

TEST(Records, OffsetsInTheDefaultLayout) {
    TempFile file;
    TFileHeader header = NewHeader(file);
    for (int32_t n = 1; n <= 3; ++n)
        EXPECT_EQ(RecordOffset(header, n), 512 + (n - 1) * 2560);

    ASSERT_TRUE(WriteFileHeader(header, NewChannels(), {}));
    for (int16_t value : {100, 200, 300})
        AppendRecord(header, value);
    const std::string bytes = file.Contents();
    ASSERT_EQ(bytes.size(), 512u + 3 * 2560);
    for (size_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const size_t start = 512 + (n - 1) * 2560;
        EXPECT_EQ(bytes.substr(start, 12), "ACCEPTEDTEST");
        EXPECT_EQ(FloatAt(bytes, start + 12), static_cast<float>(n));
        // Samples begin 512 bytes later, record 1's at byte 1024.
        EXPECT_EQ(WordAt(bytes, start + 512), 100 * n + 2048);
        EXPECT_EQ(WordAt(bytes, start + 2558), 100 * n + 2048);
    }
    // CurrentRecord follows the last record written.
    EXPECT_EQ(header.CurrentRecord, 3);
}

TEST(Records, SampleEncoding) {
    struct Row {
        const char* name;
        int16_t count;
        uint16_t word;
    };
    // Each stored word is count + 2048 kept in 16 bits. For example, -32768 + 2048 = -30720, which
    // reads back as the unsigned word 34816. Reading subtracts 2048 again.
    const Row rows[] = {
        {"bottom of the converter", -2048, 0},
        {"minus one", -1, 2047},
        {"zero", 0, 2048},
        {"top of the converter", 2047, 4095},
        {"beyond the converter, wraps in 16 bits", 32767, 34815},
        {"most negative", -32768, 34816},
    };
    TempFile file;
    TFileHeader header = NewHeader(file);
    std::vector<int16_t> samples(SampleBufferSize, 0);
    for (size_t i = 0; i < std::size(rows); ++i)
        samples[i] = rows[i].count;
    header.NumRecords = 1;
    // No header block is written, so record 1's samples still begin at byte 512 + 512 = 1024.
    ASSERT_TRUE(WriteRecord(header, CommittedBlock(1), 1, samples, {}));

    const std::string bytes = file.Contents();
    // Filled with 99 so the test can tell which entries the read touches.
    std::vector<int16_t> back(SampleBufferSize, 99);
    TAnalysisBlock block;
    TChannels channels = NewChannels();
    ASSERT_TRUE(ReadRecord(header, block, 1, back, channels));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(WordAt(bytes, 1024 + 2 * i), rows[i].word);
        // The caller's buffer holds the stored form after the write.
        EXPECT_EQ(static_cast<uint16_t>(samples[i]), rows[i].word);
        EXPECT_EQ(back[i], rows[i].count);
    }
    // Every sample in the record is converted: index 1023 held 0 and now holds its stored form,
    // 2048. Index 1024 lies past the 1024-sample record and keeps its value.
    EXPECT_EQ(samples[1023], 2048);
    EXPECT_EQ(back[1023], 0);
    // Beyond the record the buffer is left alone.
    EXPECT_EQ(samples[1024], 0);
    EXPECT_EQ(back[1024], 99);
}

TEST(Records, AnalysisBlockLayoutAndReadBack) {
    TempFile file;
    TFileHeader header = NewHeader(file);
    TAnalysisBlock block = CommittedBlock(7);
    block.ChannelRange = {0.15f, 0.3f};
    block.Reserved1 = 2.5f;
    block.Reserved2 = 9;
    block.Reserved3.fill(0x33);
    block.Reserved4.fill(0x44);
    std::vector<int16_t> samples(SampleBufferSize, 0);
    header.NumRecords = 1;
    ASSERT_TRUE(WriteRecord(header, block, 1, samples, {}));

    const std::string bytes = file.Contents();
    // Byte layout of the block: status at 0–7, type at 8–11, record number at 12, Reserved1 at 16,
    // dt in ms at 20, the two ranges at 24 and 28, and Reserved2 at 32. Reserved3 takes 112 bytes
    // from 33, Reserved4 100 bytes from 145, and Ident is blank-padded to 16 from 245. The rest is
    // zero.
    const std::string a = bytes.substr(512, 512);
    EXPECT_EQ(a.substr(0, 8), "ACCEPTED");
    EXPECT_EQ(a.substr(8, 4), "TEST");
    EXPECT_EQ(FloatAt(a, 12), 7.0f);
    EXPECT_EQ(FloatAt(a, 16), 2.5f);
    EXPECT_NEAR(FloatAt(a, 20), 0.01f, 1e-9); // milliseconds
    EXPECT_EQ(FloatAt(a, 24), 0.15f);
    EXPECT_EQ(FloatAt(a, 28), 0.3f);
    EXPECT_EQ(a[32], 9);
    EXPECT_EQ(a.substr(33, 112), std::string(112, '\x33'));
    EXPECT_EQ(a.substr(145, 100), std::string(100, '\x44'));
    EXPECT_EQ(a.substr(245, 16), "ab" + std::string(14, ' '));
    EXPECT_EQ(a.substr(261), std::string(251, '\0'));

    TAnalysisBlock back;
    TChannels channels = NewChannels();
    ASSERT_TRUE(ReadRecord(header, back, 1, samples, channels));
    EXPECT_EQ(back.RecordStatus, "ACCEPTED");
    EXPECT_EQ(back.RecordType, "TEST");
    EXPECT_EQ(back.RecordNumber, 7.0f);
    EXPECT_NEAR(back.dt, 1e-5, 1e-12);
    EXPECT_EQ(back.ChannelRange[1], 0.3f);
    EXPECT_EQ(back.Reserved3, block.Reserved3);
    EXPECT_EQ(back.Reserved4, block.Reserved4);
    EXPECT_EQ(back.Ident, "ab" + std::string(14, ' '));
    // The scale of a count: 0.15 V over 2048 counts at 0.001 V per mV.
    EXPECT_EQ(channels[0].ADCScale, 0.0732421875f);

    // Rewriting the block alone leaves the samples.
    block.Ident = "rewritten";
    // Only the 512-byte block of record 1 is rewritten. Everything from byte 1024 on must match
    // what was there before.
    ASSERT_TRUE(WriteAnalysisBlock(header, block, 1));
    const std::string after = file.Contents();
    EXPECT_EQ(after.substr(512 + 245, 16), "rewritten       ");
    EXPECT_EQ(after.substr(1024), bytes.substr(1024));
}

TEST(Records, OldVersionTakesChannelZeroRangeForBoth) {
    for (float version : {5.0f, 7.0f}) {
        SCOPED_TRACE(version);
        TempFile file;
        TFileHeader header = NewHeader(file);
        header.Version = version;
        header.NumChannels = 2;
        header.NumSamples = 512;
        header.NumRecords = 1;
        TAnalysisBlock block = CommittedBlock(1);
        block.ChannelRange = {0.15f, 0.6f};
        std::vector<int16_t> samples(SampleBufferSize, 0);
        ASSERT_TRUE(WriteRecord(header, block, 1, samples, {}));
        TAnalysisBlock back;
        TChannels channels = NewChannels();
        ASSERT_TRUE(ReadRecord(header, back, 1, samples, channels));
        // Files below version 6 take channel 0's range for channel 1 as well. The scale is range /
        // (0.001 × 2048), so version 7 gives 0.6 / 2.048 = 0.29296875.
        const float range1 = version < 6 ? 0.15f : 0.6f;
        EXPECT_EQ(back.ChannelRange[1], range1);
        EXPECT_EQ(channels[1].ADCScale, range1 / (0.001f * 2048));
    }
}

TEST(Records, NumbersOutsideTheFileAreRefused) {
    TempFile file;
    TFileHeader header = NewHeader(file);
    ASSERT_TRUE(WriteFileHeader(header, NewChannels(), {}));
    AppendRecord(header, 5);
    AppendRecord(header, 6);
    header.CurrentRecord = 2;
    const std::string before = file.Contents();

    // Zero, negative, one past NumRecords and both int32 extremes are refused by all three calls.
    // The file, CurrentRecord, the block and the buffer stay unchanged, so the number must be
    // checked before the buffer is converted.
    for (int32_t n :
         {0, -1, 3, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(n);
        std::vector<int16_t> samples(SampleBufferSize, 7);
        Warnings w;
        EXPECT_FALSE(WriteRecord(header, CommittedBlock(1), n, samples, w.sink));
        EXPECT_EQ(samples[0], 7) << "the buffer is not converted";
        EXPECT_FALSE(WriteAnalysisBlock(header, CommittedBlock(1), n));
        TAnalysisBlock block = CommittedBlock(9);
        TChannels channels = NewChannels();
        EXPECT_FALSE(ReadRecord(header, block, n, samples, channels));
        EXPECT_EQ(samples[0], 7);
        EXPECT_EQ(block.RecordNumber, 9.0f);
        EXPECT_EQ(file.Contents(), before);
        EXPECT_EQ(header.CurrentRecord, 2);
    }
}

TEST(Records, ShortWriteWarnsWithTheFileName) {
    TempFile file;
    TFileHeader header = NewHeader(file);
    file.ReopenReadOnly();
    // The reopened handle must be given to the header again. The warning then names the file: path
    // + " Write - Failed ".
    header.FileHandle = file.get();
    header.NumRecords = 1;
    std::vector<int16_t> samples(SampleBufferSize, 0);
    Warnings w;
    EXPECT_FALSE(WriteRecord(header, CommittedBlock(1), 1, samples, w.sink));
    EXPECT_EQ(w.texts, std::vector<std::string>{file.path() + " Write - Failed "});
}

TEST(Records, FailedSampleWriteIsReportedByThatWrite) {
    TempFile file;
    TFileHeader header = NewHeader(file);
    ASSERT_TRUE(WriteFileHeader(header, NewChannels(), {}));
    header.NumRecords = 1;
    std::vector<int16_t> samples(SampleBufferSize, 0);
    Warnings w;
    {
        // The limit is held only inside the braces. 1512 bytes lets the block at 512–1023 in but
        // not the 2048 sample bytes. The one expected warning shows that the sample write reported
        // its own failure and the later header write found nothing pending.
        const FileSizeLimit limit(512 + 1000); // the block fits, the samples do not
        EXPECT_FALSE(WriteRecord(header, CommittedBlock(1), 1, samples, w.sink));
        EXPECT_TRUE(WriteFileHeader(header, NewChannels(), w.sink)) << "nothing left to fail";
    }
    EXPECT_EQ(w.texts, std::vector<std::string>{file.path() + " Write - Failed "});
}

TEST(Records, AppendCountsOnlyARecordTheFileTook) {
    TempFile file;
    TFileHeader header = NewHeader(file);
    ASSERT_TRUE(WriteFileHeader(header, NewChannels(), {}));
    AppendRecord(header, 5);
    AppendRecord(header, 6);
    header.CurrentRecord = 2;
    const std::string before = file.Contents();

    std::vector<int16_t> samples(SampleBufferSize, 7);
    WriteOutcome outcome;
    {
        const FileSizeLimit limit(before.size() + 1000);
        // Qualified so the library's AppendRecord is called, not this file's helper of the same
        // name. With the file capped 1000 bytes past its end, the 2560-byte record fails with
        // EFBIG. The counts stay at 2 and the partial record is cut from the file.
        outcome = tav::AppendRecord(header, CommittedBlock(3), samples);
    }
    EXPECT_EQ(outcome.error, EFBIG);
    EXPECT_EQ(header.NumRecords, 2);
    EXPECT_EQ(header.CurrentRecord, 2);
    EXPECT_EQ(file.Contents(), before) << "the part written of the failed record is cut away";

    // Refilled because a write turns the caller's buffer into stored words, as the encoding test
    // shows, so the failed attempt may have left 2055 where 7 was.
    std::fill(samples.begin(), samples.end(), int16_t{7});
    EXPECT_TRUE(tav::AppendRecord(header, CommittedBlock(3), samples).ok());
    EXPECT_EQ(header.NumRecords, 3);
    EXPECT_EQ(file.Contents().size(), 512u + 3u * 2560u);
    TChannels channels = NewChannels();
    TAnalysisBlock block;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(ReadRecord(header, block, n, samples, channels));
        EXPECT_EQ(block.RecordNumber, static_cast<float>(n));
        // Records 1 and 2 hold 5 and 6 from the helper and record 3 holds 7, so the last sample of
        // record n is n + 4.
        EXPECT_EQ(samples[1023], n + 4);
    }
}
