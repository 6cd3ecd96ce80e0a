#pragma once

// One record exactly as a data file holds it (analysis block, then samples), made in memory by
// the program's own record routines. tavsim writes each record through here as saving copies
// it, without a round of file seeks per record.

#include "files/data_file.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace tavsim {

class RecordImage {
public:
    // A record of `layout`'s shape (samples, channels, format version).
    explicit RecordImage(const tav::TFileHeader& layout);
    ~RecordImage();
    RecordImage(const RecordImage&) = delete;
    RecordImage& operator=(const RecordImage&) = delete;

    // WriteRecord into the image: `samples` are turned into their stored form in place.
    [[nodiscard]] bool Write(const tav::TAnalysisBlock& block, std::span<int16_t> samples,
                             const tav::WarningSink& sink);

    // The record's bytes; bytes the routines never write (261..511 of the block) are zero.
    [[nodiscard]] std::span<const uint8_t> Bytes() const { return {bytes_.data(), size_}; }

private:
    size_t size_ = 0;
    std::vector<uint8_t> bytes_;
    std::FILE* stream_ = nullptr;
    tav::TFileHeader header_;
};

} // namespace tavsim
