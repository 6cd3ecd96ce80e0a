// Arbitrary bytes as a data file (header block, then records, read from a memory-backed file)
// and as typed text and header bytes for the number and key readers. Besides memory errors it
// stops on a header that was admitted with a layout the record routines cannot hold.

#include "files/data_file.h"
#include "text/text_numbers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_data_file: %s\n", what);
        std::abort();
    }
}

int32_t Saturated(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void FuzzNumbers(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)tav::ExtractFloat(text, 1.0f);
    (void)tav::ExtractInt(text);

    // The input as header bytes, searched for the program's keys and for a key cut from its
    // own first bytes.
    const std::span<const uint8_t> bytes(data, size);
    const int32_t length = Saturated(static_cast<int64_t>(size));
    const std::string ownKey(text.substr(0, size == 0 ? 0 : data[0] % 6));
    for (const std::string_view key :
         {std::string_view("NR="), std::string_view("YU0="), std::string_view(ownKey)}) {
        const std::string value = tav::FindKeyValue(bytes, length, key);
        Check(value.size() <= size, "FindKeyValue gave more bytes than it was given");
        Check(value.find('\r') == std::string::npos, "FindKeyValue went past a carriage return");
    }
    float f = 0;
    int32_t i = 0;
    std::string s;
    tav::ReadFloatKey(bytes, length, "AD=", f);
    tav::ReadIntKey(bytes, length, "NC=", i);
    tav::ReadTextKey(bytes, length, ownKey, s);
}

void FuzzDataFile(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    std::FILE* file = size == 0 ? nullptr : ::fmemopen(copy.data(), copy.size(), "rb");
    tav::TFileHeader header{};
    header.FileName = "fuzz.tav";
    header.FileHandle = file;
    tav::TChannels channels{};
    if (tav::ReadFileHeader(header, channels, {})) {
        Check(header.NumChannels == 1 || header.NumChannels == 2, "admitted channel count");
        Check(header.NumSamples >= 1 &&
                  header.NumSamples * header.NumChannels <= tav::SampleBufferSize,
              "admitted samples per record");
        Check(header.RecordBytes == header.DataBytes + 512 && header.DataStart == 512,
              "admitted record layout");
        std::vector<int16_t> samples(tav::SampleBufferSize, tav::EmptySample);
        tav::TAnalysisBlock block;
        const int64_t last = header.NumRecords;
        for (const int64_t n : {int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{2}, last, last + 1}) {
            if (tav::ReadRecord(header, block, Saturated(n), samples, channels)) {
                Check(block.RecordStatus.size() == 8 && block.RecordType.size() == 4 &&
                          block.Ident.size() == 16,
                      "analysis block texts have their widths");
            }
        }
    }
    if (file != nullptr)
        std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzNumbers(data, size);
    FuzzDataFile(data, size);
    return 0;
}
