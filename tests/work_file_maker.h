#pragma once

// A work file as the program writes it (header, then committed sweeps), for the tests of
// finding and recovering the work files a copy of the program left behind.

#include "files/data_file.h"
#include "files/new_experiment.h"
#include "files/work_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tav::testing {

struct WorkFileMaker {
    TFileHeader header;
    TChannels channels{};

    bool Start(const std::filesystem::path& folder) {
        if (!CreateWorkFile(header, folder))
            return false;
        ResetWorkHeader(header);
        ResetChannels(channels, header);
        return WriteFileHeader(header, channels, {});
    }
    // `records` more sweeps, every sample `value`, labelled `ident`.
    void Commit(int records, int16_t value = 100, const std::string& ident = "rec") {
        std::vector<int16_t> samples(SampleBufferSize);
        TAnalysisBlock block;
        for (int i = 0; i < records; ++i) {
            std::fill(samples.begin(), samples.end(), value); // writing turns them in place
            ++header.NumRecords;
            FillCommittedBlock(block, header, channels, header.NumRecords, 1e-5f, ident);
            ASSERT_TRUE(WriteRecord(header, block, header.NumRecords, samples, {}));
            ASSERT_TRUE(WriteFileHeader(header, channels, {}));
        }
    }
    void SayRecords(int32_t count) {
        header.NumRecords = count;
        ASSERT_TRUE(WriteFileHeader(header, channels, {}));
    }
    // The program ends without closing: the file stays, the lock goes.
    std::filesystem::path Abandon() {
        const std::filesystem::path path = header.FileName;
        CloseWorkFile(header, false);
        return path;
    }
    ~WorkFileMaker() { CloseWorkFile(header, false); }
};

} // namespace tav::testing
