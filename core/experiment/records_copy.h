#pragma once

// The copy of a save or a load, apart from the experiment, so that it can run on a thread of its
// own while the window goes on: Experiment::BeginSave and BeginLoad take what it needs, Run
// copies the records through its own open of the work file, and Experiment::FinishSave and
// FinishLoad take its outcome in on the experiment's thread. Run touches nothing the experiment
// holds; the messages it would tell are kept, in order, for the finishing step to tell.

#include "base/file_error.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tav {

class Experiment;

// How far a copy has come; false asks a save to stop (a load goes on whatever it returns).
using CopyProgress = std::function<bool(int32_t done, int32_t total)>;

class RecordsCopy {
public:
    enum class Kind : uint8_t { Save, Load };

    RecordsCopy(RecordsCopy&&) noexcept;
    RecordsCopy& operator=(RecordsCopy&&) noexcept;
    ~RecordsCopy();

    // Copies the records (once): into the experiment file for a save, into the work file for a
    // load. `progress` as SaveExperiment takes it; a load goes on whatever it returns.
    void Run(const CopyProgress& progress = {});

    [[nodiscard]] Kind kind() const { return kind_; }
    // The experiment file saved or loaded.
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    // The records to copy.
    [[nodiscard]] int32_t total() const;

private:
    friend class Experiment;
    // The work file's header and channels as the copy began, and a load's source (its file).
    struct Files;
    RecordsCopy(Kind kind, std::filesystem::path file, std::unique_ptr<Files> files);
    // The work file opened again for this copy alone; false (and the failure told) when it
    // cannot be.
    bool OpenWorkFile(std::FILE*& opened);

    Kind kind_;
    std::filesystem::path file_;
    std::unique_ptr<Files> files_;
    FileResult saved_;         // a save's outcome
    int32_t loaded_ = 0;       // the records a load copied
    uint64_t fingerprint_ = 0; // of the records saved or loaded, as the experiment file holds them
    std::vector<std::string> messages_;
};

} // namespace tav
