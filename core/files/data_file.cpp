/*
 * Reads and writes the data file through a stdio handle the caller owns. The header is built and
 * parsed as KEY=value text by the key helpers, and each record is a 261-byte encoding of the
 * analysis block followed by interleaved little-endian samples. Each record routine first
 * recomputes DataBytes, RecordBytes and CurrentRecord from NumSamples and NumChannels, and
 * RecordOffset places records from those counts. Writes return the errno of the step that failed
 * and are flushed, so a full disk shows at the call itself, and AppendRecord truncates the file
 * after an append that fails. ReadFileHeader parses into copies and changes the caller's values
 * only once every check has passed.
 */
#include "data_file.h"

#include "text/text_numbers.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace {

// 261 is the sum of the widths EncodeBlock lays out: 8 + 4 + five 4-byte floats + 1 + 112 + 100 +
// 16.
constexpr int BlockWrittenBytes =
    261; // the analysis block's fields; bytes 261..511 stay as they are
// Caps the samples of a record over all its channels. The byte buffers in StoreRecord and
// ReadRecord are sized from it, so RecordLayoutValid must hold before they are filled.
constexpr int MaxRecordSamples = SampleBufferSize;

// A null handle fails here instead of reaching fseek; the offset is narrowed to long.
bool SeekTo(std::FILE* file, int64_t offset) {
    return file != nullptr && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

// Returns 0 for a null handle, so a caller's comparison with the wanted count fails.
size_t WriteBytes(std::FILE* file, const void* data, size_t count) {
    return file == nullptr ? 0 : std::fwrite(data, 1, count, file);
}

size_t ReadBytes(std::FILE* file, void* data, size_t count) {
    return file == nullptr ? 0 : std::fread(data, 1, count, file);
}

// errno of the call that just failed; EIO when the library left none.
int LastError() {
    return errno != 0 ? errno : EIO;
}

// The outcome of a write that ended with `error` (0: written), the file's buffer flushed when it
// succeeded; a failure leaves the stream's error flag cleared for the next attempt.
WriteOutcome Flushed(std::FILE* file, int error) {
    if (error == 0) {
        // Cleared so that a failing fflush is reported with its own cause and not a stale one.
        errno = 0;
        if (std::fflush(file) != 0)
            error = LastError();
    }
    if (error != 0 && file != nullptr)
        std::clearerr(file);
    return WriteOutcome{error};
}

// Seeks, then writes `count` bytes; 0 or the cause of the failure.
int WriteAt(std::FILE* file, int64_t offset, const void* data, size_t count) {
    // EBADF stands for a handle that was never opened.
    if (file == nullptr)
        return EBADF;
    // Cleared so LastError reports this seek or write, or EIO when the library set nothing.
    errno = 0;
    if (!SeekTo(file, offset) || WriteBytes(file, data, count) != count)
        return LastError();
    return 0;
}

void PutFloat(uint8_t* at, float value) {
    // Bytes go out least significant first whatever the host's byte order: 1.0f, whose bits are
    // 0x3F800000, is stored as 00 00 80 3F.
    const auto bits = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

float GetFloat(const uint8_t* at) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(at[i]) << (8 * i);
    return std::bit_cast<float>(bits);
}

// Pads with spaces to `width` and drops characters past it, so "ABC" in a width of 8 becomes "ABC"
// followed by five spaces.
void PutText(uint8_t* at, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i)
        at[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '};
}

// Keeps the padding and any NUL bytes: a stored "ABC" of width 8 comes back eight characters long.
std::string GetText(const uint8_t* at, size_t width) {
    return std::string(reinterpret_cast<const char*>(at), width);
}

// Field offsets: status 0, type 8, record number 12, Reserved1 16, dt 20, channel ranges 24 and
// 28, Reserved2 32, Reserved3 33, Reserved4 145, Ident 245.
std::array<uint8_t, BlockWrittenBytes> EncodeBlock(const TAnalysisBlock& block) {
    std::array<uint8_t, BlockWrittenBytes> bytes{};
    uint8_t* p = bytes.data();
    PutText(p, block.RecordStatus, 8);
    PutText(p + 8, block.RecordType, 4);
    PutFloat(p + 12, block.RecordNumber);
    PutFloat(p + 16, block.Reserved1);
    // dt is kept in seconds but stored in milliseconds, so 0.0001 s is written as 0.1. The product
    // is taken in long double before it is narrowed.
    PutFloat(p + 20, static_cast<float>(static_cast<long double>(block.dt) * 1000));
    PutFloat(p + 24, block.ChannelRange[0]);
    PutFloat(p + 28, block.ChannelRange[1]);
    p[32] = block.Reserved2;
    std::memcpy(p + 33, block.Reserved3.data(), block.Reserved3.size());
    std::memcpy(p + 145, block.Reserved4.data(), block.Reserved4.size());
    PutText(p + 245, block.Ident, 16);
    return bytes;
}

// The inverse of EncodeBlock; `p` must point at BlockWrittenBytes bytes.
void DecodeBlock(const uint8_t* p, TAnalysisBlock& block) {
    block.RecordStatus = GetText(p, 8);
    block.RecordType = GetText(p + 8, 4);
    block.RecordNumber = GetFloat(p + 12);
    block.Reserved1 = GetFloat(p + 16);
    // Back from milliseconds: a stored 0.1 becomes 0.0001 s.
    block.dt = static_cast<float>(static_cast<long double>(GetFloat(p + 20)) * 0.001L);
    block.ChannelRange[0] = GetFloat(p + 24);
    block.ChannelRange[1] = GetFloat(p + 28);
    block.Reserved2 = p[32];
    std::memcpy(block.Reserved3.data(), p + 33, block.Reserved3.size());
    std::memcpy(block.Reserved4.data(), p + 145, block.Reserved4.size());
    block.Ident = GetText(p + 245, 16);
}

// Counts as the record routines recompute them at every call.
void RecomputeRecordBytes(TFileHeader& header, int32_t n) {
    // The byte counts come from the current sample and channel counts. For example, 1024 samples
    // of one channel give DataBytes 2048, and with AnalysisBytes 512 a RecordBytes of 2560.
    header.CurrentRecord = n;
    header.DataBytes = header.NumSamples * header.NumChannels * 2;
    header.RecordBytes = header.DataBytes + header.AnalysisBytes;
}

// Record numbers start at 1; 0, negative numbers and numbers past NumRecords are refused.
bool RecordNumberValid(const TFileHeader& header, int32_t n) {
    return n >= 1 && n <= header.NumRecords;
}

// Keeps the data within the MaxRecordSamples × 2-byte buffers: 2 channels of 8192 samples pass,
// but 2 channels of 8193 do not.
bool RecordLayoutValid(const TFileHeader& header) {
    return header.NumChannels >= 1 && header.NumChannels <= 2 && header.NumSamples >= 1 &&
           header.NumSamples * header.NumChannels <= MaxRecordSamples;
}

// Leaves the position at the end, so callers seek again before reading; returns -1 when the seek
// fails.
int64_t FileLength(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    return std::ftell(file);
}

} // namespace

// Example: a 5 V range, a gain of 1 and 0.001 V per unit give 5 / 1 / 2.048 ≈ 2.44 units per
// count. A zero range, gain or calibration yields zero, infinity or NaN, and ADCScale is returned
// instead.
double UnitsPerCount(const TFileHeader& header, const TChannel& channel) {
    const double units = static_cast<double>(header.ADCVoltageRange) / channel.Gain /
                         (static_cast<double>(channel.CalibrationFactor) * 2048);
    return std::isfinite(units) && units > 0 ? units : channel.ADCScale;
}

// Records follow the header back to back: with DataStart 512 and RecordBytes 2560, record 3 starts
// at 512 + 2 × 2560 = 5632. n is not checked, and the 64-bit arithmetic keeps large offsets from
// overflowing.
int64_t RecordOffset(const TFileHeader& header, int32_t n) {
    return static_cast<int64_t>(header.DataStart) +
           static_cast<int64_t>(n - 1) * static_cast<int64_t>(header.RecordBytes);
}

std::array<uint8_t, HeaderBytes>
BuildHeaderBlock(const TFileHeader& header, const TChannels& channels, const WarningSink& sink) {
    std::array<uint8_t, HeaderBytes> block{};
    const std::span<uint8_t> b(block);
    // Counts whole 512-byte blocks, truncated: 1024 samples of one channel give 2048 / 512 = 4.
    const int32_t dataBlocks = (header.NumSamples * header.NumChannels * 2) / 512;
    AppendFloatKey(b, HeaderBound, "VER=", header.Version, sink);
    AppendIntKey(b, HeaderBound, "NC=", header.NumChannels, sink);
    // One analysis block per record, which matches the AnalysisBytes of 512 that ReadFileHeader
    // sets.
    AppendIntKey(b, HeaderBound, "NBA=", 1, sink);
    AppendIntKey(b, HeaderBound, "NBD=", dataBlocks, sink);
    AppendFloatKey(b, HeaderBound, "AD=", header.ADCVoltageRange, sink);
    AppendIntKey(b, HeaderBound, "NR=", header.NumRecords, sink);
    // Stored in milliseconds, and YG below in thousandths; ReadFileHeader scales both back.
    AppendFloatKey(b, HeaderBound, "DT=", static_cast<long double>(header.dt) * 1000, sink);
    AppendIntKey(b, HeaderBound, "NZ=", header.NZ, sink);
    // Clamped so a header with an out-of-range NumChannels never indexes past the two channel
    // records.
    const int channelCount = std::clamp(header.NumChannels, 0, 2);
    for (int k = 0; k < channelCount; ++k) {
        const TChannel& ch = channels[static_cast<size_t>(k)];
        const std::string d = std::to_string(k);
        AppendIntKey(b, HeaderBound, "YO" + d + "=", ch.ChannelOffset, sink);
        AppendTextKey(b, HeaderBound, "YU" + d + "=", ch.Units, sink);
        AppendTextKey(b, HeaderBound, "YN" + d + "=", ch.Name, sink);
        AppendFloatKey(b, HeaderBound, "YG" + d + "=",
                       static_cast<long double>(ch.CalibrationFactor) * 1000, sink);
        AppendFloatKey(b, HeaderBound, "YAG" + d + "=", ch.Gain, sink);
        AppendIntKey(b, HeaderBound, "YZ" + d + "=", ch.ADCZero, sink);
        AppendIntKey(b, HeaderBound, "YR" + d + "=", ch.YR, sink);
    }
    // The identification line goes last; IdentLineRoom measures the block with this line empty.
    AppendTextKey(b, HeaderBound, "ID=", header.IdentLine, sink);
    return block;
}

int32_t IdentLineRoom(const TFileHeader& header, const TChannels& channels) {
    // INT32_MIN prints as -2147483648, eleven characters and the widest any int32_t value takes.
    // The room found therefore holds for any later record count or zero level.
    constexpr int32_t widest = std::numeric_limits<int32_t>::min();
    TFileHeader h = header;
    h.IdentLine.clear();
    h.NumRecords = widest;
    TChannels chs = channels;
    for (TChannel& ch : chs)
        ch.ADCZero = widest;
    // The empty sink keeps this trial build from reporting Array Full.
    const auto block = BuildHeaderBlock(h, chs, {});
    // The block starts zero-filled, so the first zero byte ends the text and `used` counts every
    // character placed, including the empty ID= key. For example, a used count of 300 leaves 511 -
    // 1 - 300 = 210 characters.
    const auto used = std::find(block.begin(), block.end(), uint8_t{0}) - block.begin();
    // The whole text must end before the bound: at most HeaderBound - 1 characters.
    return std::max<int32_t>(0, HeaderBound - 1 - static_cast<int32_t>(used));
}

WriteOutcome StoreFileHeader(const TFileHeader& header, const TChannels& channels,
                             const WarningSink& sink) {
    // All 512 bytes go to offset 0 and are flushed; the errno of the step that failed is returned.
    const auto block = BuildHeaderBlock(header, channels, sink);
    int error = WriteAt(header.FileHandle, 0, block.data(), block.size());
    return Flushed(header.FileHandle, error);
}

bool WriteFileHeader(const TFileHeader& header, const TChannels& channels,
                     const WarningSink& sink) {
    if (!StoreFileHeader(header, channels, sink).ok()) {
        Warn(sink, " File Header Write - Failed ");
        return false;
    }
    return true;
}

bool ReadFileHeader(TFileHeader& header, TChannels& channels, const WarningSink& sink) {
    // Zero-filled; a read shorter than 512 bytes is refused before any key is parsed.
    std::array<uint8_t, HeaderBytes> block{};
    size_t got = 0;
    if (SeekTo(header.FileHandle, 0))
        got = ReadBytes(header.FileHandle, block.data(), block.size());
    if (got < block.size()) {
        Warn(sink, " File Header Read - Failed ");
        return false;
    }
    const std::span<const uint8_t> b(block);
    // Parsing goes into copies that replace `header` and `channels` only at the end, so each
    // refusal leaves the caller's values as they were. The values set before each Read call serve
    // as its fallbacks.
    TFileHeader h = header;
    TChannels chs = channels;
    auto refuse = [&](const std::string& why) {
        Warn(sink, " " + header.FileName + " cannot be read: " + why + " ");
        return false;
    };

    // Data always starts right after the 512-byte header, whatever the file says.
    h.DataStart = HeaderBytes;
    ReadFloatKey(b, HeaderBound, "VER=", h.Version);
    ReadIntKey(b, HeaderBound, "NC=", h.NumChannels);
    if (h.NumChannels < 1 || h.NumChannels > 2)
        return refuse("its header gives " + std::to_string(h.NumChannels) +
                      " channels (NC=); a record must hold 1 or 2.");
    // Without NBD=, two blocks per channel are assumed, which is 512 samples per channel.
    int32_t blocks = 2 * h.NumChannels;
    ReadIntKey(b, HeaderBound, "NBD=", blocks);
    // The upper bound is 16384 × 2 / 512 = 64 blocks, the most that RecordLayoutValid admits.
    if (blocks < 1 || blocks > MaxRecordSamples * 2 / 512)
        return refuse("its header gives " + std::to_string(blocks) +
                      " sample blocks per record (NBD=); a record must hold 1 to 16384 samples.");
    // Example: NBD=4 with NC=1 gives 2048 data bytes, 1024 samples and 2560-byte records; with
    // NC=2 it gives 512 samples per channel.
    h.DataBytes = blocks * 512;
    h.NumRecordSamples = h.DataBytes / 2;
    h.NumSamples = h.NumRecordSamples / h.NumChannels;
    h.AnalysisBytes = 512;
    h.RecordBytes = h.DataBytes + 512;
    ReadFloatKey(b, HeaderBound, "AD=", h.ADCVoltageRange);
    ReadIntKey(b, HeaderBound, "NR=", h.NumRecords);
    // A count of 0 is replaced from the file's length: 512 + 3 × 2560 bytes give 3 records. A
    // failed length of -1, or a file shorter than one record, leaves the count at 0.
    if (h.NumRecords == 0) {
        const int64_t length = FileLength(header.FileHandle);
        const int64_t m = (length - HeaderBytes) / h.RecordBytes;
        if (m > 0) {
            Warn(sink, " Number of records in file corrected.");
            h.NumRecords = static_cast<int32_t>(std::min<int64_t>(m, INT32_MAX));
        }
    }
    ReadFloatKey(b, HeaderBound, "DT=", h.dt);
    // DT= is stored in milliseconds and kept here in seconds.
    h.dt = static_cast<float>(static_cast<long double>(h.dt) * 0.001L);
    ReadIntKey(b, HeaderBound, "NZ=", h.NZ);
    for (int k = 0; k < h.NumChannels; ++k) {
        TChannel& ch = chs[static_cast<size_t>(k)];
        const std::string d = std::to_string(k);
        // The default place in a sample group: version 6 files and a version of 0 store channels
        // in reverse, so with two channels channel 0 sits at place 1. Older versions use place k.
        ch.ChannelOffset = (h.Version >= 6.0f || h.Version == 0.0f) ? h.NumChannels - 1 - k : k;
        ReadIntKey(b, HeaderBound, "YO" + d + "=", ch.ChannelOffset);
        ch.Units = "??";
        ReadTextKey(b, HeaderBound, "YU" + d + "=", ch.Units);
        if (ch.Units.empty() || ch.Units[0] == '\0')
            ch.Units = "??";
        ch.Name = "ADC" + d;
        ReadTextKey(b, HeaderBound, "YN" + d + "=", ch.Name);
        if (ch.Name.empty() || ch.Name[0] == '\0')
            ch.Name = "??";
        ReadFloatKey(b, HeaderBound, "YG" + d + "=", ch.CalibrationFactor);
        // YG= holds thousandths: 2.0 in the file becomes 0.002 V per unit.
        ch.CalibrationFactor =
            static_cast<float>(static_cast<long double>(ch.CalibrationFactor) * 0.001L);
        ch.Gain = 1.0f;
        ReadFloatKey(b, HeaderBound, "YAG" + d + "=", ch.Gain);
        // A zero gain becomes 1 so that UnitsPerCount does not divide by zero.
        if (ch.Gain == 0.0f)
            ch.Gain = 1.0f;
        ReadIntKey(b, HeaderBound, "YZ" + d + "=", ch.ADCZero);
        ReadIntKey(b, HeaderBound, "YR" + d + "=", ch.YR);
    }
    ReadTextKey(b, HeaderBound, "ID=", h.IdentLine);
    header = h;
    channels = chs;
    return true;
}

namespace {

// Writes the encoded block at the record's start, then the samples AnalysisBytes further on. The
// samples are skipped once the block write has failed, and the first error is the one reported.
WriteOutcome StoreRecord(TFileHeader& header, const TAnalysisBlock& block, int32_t n,
                         std::span<int16_t> samples) {
    RecomputeRecordBytes(header, n);
    const auto bytes = EncodeBlock(block);
    const int64_t start = RecordOffset(header, n);
    int error = WriteAt(header.FileHandle, start, bytes.data(), bytes.size());
    // The offset is applied in place before encoding: -2048 becomes 0 and 2047 becomes 4095. The
    // uint16_t arithmetic wraps rather than overflowing int16_t.
    const size_t count = static_cast<size_t>(header.NumSamples * header.NumChannels);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(samples[i]) + 2048u);
    // Each sample is laid out low byte first, so the file is little-endian on any host.
    std::array<uint8_t, MaxRecordSamples * 2> le{};
    for (size_t i = 0; i < count; ++i) {
        le[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]));
        le[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
    }
    if (error == 0)
        error = WriteAt(header.FileHandle, start + header.AnalysisBytes, le.data(), count * 2);
    return Flushed(header.FileHandle, error);
}

// Cuts the file back to `length` bytes when it is longer (what a failed record left behind).
void CutBackTo(std::FILE* file, int64_t length) {
    if (file == nullptr)
        return;
    (void)std::fflush(file);
    // The flush above pushes buffered bytes out first, so none are written past the cut later.
    // clearerr resets the error flag the failure left.
    std::clearerr(file);
    struct stat info {};
    // Only shrinks: a file already at or below `length` is left alone, and a failing fstat or
    // ftruncate is ignored.
    if (::fstat(::fileno(file), &info) == 0 && info.st_size > length)
        (void)::ftruncate(::fileno(file), static_cast<off_t>(length));
}

} // namespace

bool WriteRecord(TFileHeader& header, const TAnalysisBlock& block, int32_t n,
                 std::span<int16_t> samples, const WarningSink& sink) {
    // The span must cover NumSamples × NumChannels. A shorter span, a bad layout or a bad n writes
    // nothing and gives no warning.
    if (!RecordNumberValid(header, n) || !RecordLayoutValid(header) ||
        static_cast<size_t>(header.NumSamples * header.NumChannels) > samples.size())
        return false;
    if (!StoreRecord(header, block, n, samples).ok()) {
        Warn(sink, header.FileName + " Write - Failed ");
        return false;
    }
    return true;
}

WriteOutcome AppendRecord(TFileHeader& header, const TAnalysisBlock& block,
                          std::span<int16_t> samples) {
    // Both are saved so a failed append can restore them, since StoreRecord moves CurrentRecord to
    // n.
    const int32_t held = header.NumRecords;
    const int32_t previous = header.CurrentRecord;
    if (!RecordLayoutValid(header) ||
        static_cast<size_t>(header.NumSamples * header.NumChannels) > samples.size())
        return WriteOutcome{EINVAL};
    // No record-number check: n is one past the last record. With 3 records held, n = 4 starts at
    // 512 + 3 × 2560.
    const int32_t n = held + 1;
    const WriteOutcome outcome = StoreRecord(header, block, n, samples);
    if (!outcome.ok()) {
        // Removes whatever part of record n reached the file, back to where that record would have
        // started.
        CutBackTo(header.FileHandle, RecordOffset(header, n));
        header.CurrentRecord = previous;
        return outcome;
    }
    // The record is counted only once it is written and flushed.
    header.NumRecords = n;
    return outcome;
}

// Writes only the encoded block at the record's start and leaves the samples untouched; a failed
// flush counts as a failure.
bool WriteAnalysisBlock(TFileHeader& header, const TAnalysisBlock& block, int32_t n) {
    if (!RecordNumberValid(header, n) || !RecordLayoutValid(header))
        return false;
    RecomputeRecordBytes(header, n);
    const auto bytes = EncodeBlock(block);
    return SeekTo(header.FileHandle, RecordOffset(header, n)) &&
           WriteBytes(header.FileHandle, bytes.data(), bytes.size()) == bytes.size() &&
           std::fflush(header.FileHandle) == 0;
}

size_t SamplePosition(const TFileHeader& header, const TChannels& channels, int channel,
                      int32_t group) {
    // Samples are interleaved in groups of NumChannels: with two channels and channel 0 at place
    // 1, group 10 is at 10 × 2 + 1 = 21. An offset outside the group falls back to reversed order.
    // `channel` must be 0 or 1.
    const int32_t count = header.NumChannels;
    int32_t place = channels[static_cast<size_t>(channel)].ChannelOffset;
    if (place < 0 || place >= count)
        place = count - 1 - channel;
    return static_cast<size_t>(group) * static_cast<size_t>(count) + static_cast<size_t>(place);
}

bool ReadRecord(TFileHeader& header, TAnalysisBlock& block, int32_t n, std::span<int16_t> samples,
                TChannels& channels) {
    if (!RecordNumberValid(header, n) || !RecordLayoutValid(header))
        return false;
    RecomputeRecordBytes(header, n);
    const int64_t start = RecordOffset(header, n);
    std::array<uint8_t, BlockWrittenBytes> bytes{};
    const bool blockOk = SeekTo(header.FileHandle, start) &&
                         ReadBytes(header.FileHandle, bytes.data(), bytes.size()) == bytes.size();
    // The block is decoded even when its read fails, from the zero-filled buffer or whatever part
    // of it arrived.
    DecodeBlock(bytes.data(), block);
    for (int k = 0; k < header.NumChannels; ++k) {
        // Files before version 6 keep one range, in ChannelRange[0], for both channels.
        if (header.Version < 6.0f)
            block.ChannelRange[static_cast<size_t>(k)] = block.ChannelRange[0];
        TChannel& ch = channels[static_cast<size_t>(k)];
        // Example: a range of 5 and 0.001 V per unit give 5 / 2.048 ≈ 2.44 units per count.
        ch.ADCScale = block.ChannelRange[static_cast<size_t>(k)] / (ch.CalibrationFactor * 2048);
    }
    // Never reads more than the span holds, even when the record is larger.
    const size_t wanted = std::min(static_cast<size_t>(header.DataBytes) / 2, samples.size());
    size_t got = 0;
    // The samples start RecordBytes - DataBytes past the record's start, which is the analysis
    // block's length.
    if (SeekTo(header.FileHandle, start + header.RecordBytes - header.DataBytes)) {
        // A little-endian host reads straight into the span; other hosts reassemble each pair, low
        // byte first.
        if constexpr (std::endian::native == std::endian::little) {
            got = ReadBytes(header.FileHandle, samples.data(), wanted * 2);
        } else {
            std::array<uint8_t, MaxRecordSamples * 2> le{};
            got = ReadBytes(header.FileHandle, le.data(), wanted * 2);
            for (size_t i = 0; i < wanted; ++i)
                samples[i] = static_cast<int16_t>(le[2 * i] | (le[2 * i + 1] << 8));
        }
    }
    // Undoes StoreRecord's +2048, so a stored 0 becomes -2048.
    const size_t last = std::min(samples.size(), static_cast<size_t>(header.NumRecordSamples));
    for (size_t i = 0; i < last; ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(samples[i]) - 2048u);
    // True only when the block and every wanted sample byte arrived.
    return blockOk && got == wanted * 2;
}

} // namespace tav
