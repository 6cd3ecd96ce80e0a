#pragma once

// The data file: a 512-byte header of KEY=value lines, then records of a 512-byte analysis block
// and 16-bit little-endian samples stored with an offset of 2048. The work file and experiment
// files share it. The routines only seek, read and write on the handle they are given; opening
// and closing belong to their callers.

#include "base/warning_sink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace tav {

constexpr int16_t EmptySample = 32767; // a sample not yet computed
constexpr int SampleBufferSize = 16384;
constexpr int HeaderBytes = 512;
constexpr int HeaderBound = 511;

struct TFileHeader {
    std::string FileName;
    std::FILE* FileHandle = nullptr; // not owned; null when no file is open
    int32_t NumSamples = 0;          // per channel in a record
    int32_t NumChannels = 0;         // 1 or 2
    int32_t NumRecordSamples = 0;    // NumSamples * NumChannels
    int32_t RecordBytes = 0;
    int32_t DataBytes = 0;
    int32_t AnalysisBytes = 0;
    int32_t DataStart = 0;
    int32_t NumRecords = 0;
    int32_t CurrentRecord = 0;
    float dt = 0;              // s
    float ADCVoltageRange = 0; // V
    int32_t NZ = 0;
    std::string IdentLine;
    float Version = 0;
    bool SaveHeader = false;
    bool Unsaved = false;
};

// A channel as the data file keeps it: the header's calibration, zero level, units, name and
// place in a sample group (YG, YAG, YZ, YR, YU, YN, YO), and the scale the record read last gives.
// What a view shows of the channel (its strip, cursors, colours) is the view's own.
struct TChannel {
    int32_t ADCZero = 0; // zero level, counts
    int32_t YR = 0;
    float ADCScale = 0;          // channel units per count, from the record read last
    float CalibrationFactor = 0; // V per channel unit
    float Gain = 0;
    std::string Units;
    std::string Name;
    int32_t ChannelOffset = 0;
};

using TChannels = std::array<TChannel, 2>;

struct TAnalysisBlock {
    std::string RecordStatus; // at most 8 characters
    std::string RecordType;   // at most 4 characters
    float RecordNumber = 0;
    float Reserved1 = 0;
    float dt = 0; // s
    std::array<float, 2> ChannelRange{};
    uint8_t Reserved2 = 0;
    std::array<uint8_t, 112> Reserved3{};
    std::array<uint8_t, 100> Reserved4{};
    std::string Ident; // at most 16 characters
};

// What became of a write whose failure the caller words itself: the system's error number
// (errno) of the call that failed, or 0 when everything was written and flushed.
struct WriteOutcome {
    int error = 0;
    [[nodiscard]] bool ok() const { return error == 0; }
};

// The header block's 512 bytes as WriteFileHeader lays them out (lines that do not fit are left
// out with " Array Full ").
[[nodiscard]] std::array<uint8_t, HeaderBytes>
BuildHeaderBlock(const TFileHeader& header, const TChannels& channels, const WarningSink& sink);

// How many characters of an identification line the header block can hold beside its other
// lines, with the record count and the zero levels at their widest, so that recording and
// dragging never push the line out of the block.
[[nodiscard]] int32_t IdentLineRoom(const TFileHeader& header, const TChannels& channels);

// Writes the header block at byte 0. False, with " File Header Write - Failed ", when fewer
// than 512 bytes were written.
[[nodiscard]] bool WriteFileHeader(const TFileHeader& header, const TChannels& channels,
                                   const WarningSink& sink);

// WriteFileHeader without its warning: the cause of a failed write is returned for the caller
// to word (lines that do not fit still warn " Array Full ").
[[nodiscard]] WriteOutcome StoreFileHeader(const TFileHeader& header, const TChannels& channels,
                                           const WarningSink& sink);

// Fills `header` and channels 0..NumChannels-1 from the file's header block. On failure nothing
// is changed and false is returned: " File Header Read - Failed " when the block is short, or a
// message naming the file when the header gives a layout this program cannot hold (channels
// other than 1 or 2, no samples or more than 16384 per record).
[[nodiscard]] bool ReadFileHeader(TFileHeader& header, TChannels& channels,
                                  const WarningSink& sink);

// Writes record n (analysis block, then samples) and flushes it, so that a full disk shows
// here and not at a later write. The first NumRecordSamples samples of
// `samples` are turned into their stored form (+2048) in place. A record number outside
// 1..NumRecords, or a record larger than `samples`, writes nothing and returns false; a short
// write returns false after the warning "<FileName> Write - Failed ".
[[nodiscard]] bool WriteRecord(TFileHeader& header, const TAnalysisBlock& block, int32_t n,
                               std::span<int16_t> samples, const WarningSink& sink);

// Stores a new sweep as record NumRecords + 1 and only then counts it in NumRecords. When the
// file cannot take it (a full disk, a file size limit), nothing is counted, the file is cut back
// to the records it held so that the number is free for the next sweep, and the cause is
// returned without a warning: the caller words it. `samples` hold their stored form (+2048)
// afterwards either way.
[[nodiscard]] WriteOutcome AppendRecord(TFileHeader& header, const TAnalysisBlock& block,
                                        std::span<int16_t> samples);

// Rewrites only the analysis block of record n. False, writing nothing, when n is outside
// 1..NumRecords or the write is short.
[[nodiscard]] bool WriteAnalysisBlock(TFileHeader& header, const TAnalysisBlock& block, int32_t n);

// Where channel k's sample of group i lies in a record: the channel offset the header gives
// (when it names a place in the group), otherwise the last place less k.
[[nodiscard]] size_t SamplePosition(const TFileHeader& header, const TChannels& channels,
                                    int channel, int32_t group);

// Reads record n into `block` and `samples` and refreshes the channels' ADCScale. A record
// number outside 1..NumRecords reads nothing and returns false; a short read returns false
// with whatever arrived in the block and the buffer.
[[nodiscard]] bool ReadRecord(TFileHeader& header, TAnalysisBlock& block, int32_t n,
                              std::span<int16_t> samples, TChannels& channels);

// Channel units per count of a record made with this header (the converter's range over the
// channel's gain and calibration): ADCScale before any record has been read. The channel's
// ADCScale when that gives no finite positive number.
[[nodiscard]] double UnitsPerCount(const TFileHeader& header, const TChannel& channel);

// Byte offset of record n in a file of this layout.
[[nodiscard]] int64_t RecordOffset(const TFileHeader& header, int32_t n);

// The channels a record holds, as every routine over the two channel records counts them: 1 or 2
// whatever a header read from a file said.
[[nodiscard]] inline int32_t ChannelCount(const TFileHeader& header) {
    return std::clamp(header.NumChannels, 1, 2);
}

} // namespace tav
