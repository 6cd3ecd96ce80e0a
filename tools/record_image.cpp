#include "record_image.h"

#include "tool_error.h"

#include <cstdio>
#include <stdio.h> // fmemopen

namespace tavsim {

RecordImage::RecordImage(const tav::TFileHeader& layout)
    : size_(static_cast<size_t>(layout.AnalysisBytes + layout.NumSamples * layout.NumChannels * 2)),
      bytes_(size_ + 1), header_(layout) {
    // The image is a file of one record that starts at byte 0.
    header_.FileName = "(record in memory)";
    header_.DataStart = 0;
    header_.NumRecords = 1;
    header_.CurrentRecord = 0;
    // A memory stream ends what it writes with a zero byte where there is room, so one byte
    // more than the record is given for it.
    stream_ = ::fmemopen(bytes_.data(), bytes_.size(), "w+b");
    if (stream_ == nullptr)
        throw FileError("no memory for a record");
    // Buffered, so that a record is written in whole blocks; Write flushes into the image.
    std::setvbuf(stream_, nullptr, _IOFBF, 4096);
    header_.FileHandle = stream_;
}

RecordImage::~RecordImage() {
    std::fclose(stream_);
}

bool RecordImage::Write(const tav::TAnalysisBlock& block, std::span<int16_t> samples,
                        const tav::WarningSink& sink) {
    return tav::WriteRecord(header_, block, 1, samples, sink) && std::fflush(stream_) == 0;
}

} // namespace tavsim
