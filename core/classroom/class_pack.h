#pragma once

// The class pack: each student's own scenario file, with a fresh seed, and the teacher's marking
// key of every student's hidden drug and noise-free figures.

#include "base/file_error.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tav {

// The pack's file name for the marking key.
inline constexpr std::string_view MarkingKeyFileName = "marking-key.csv";

struct PackedStudent {
    std::string name;           // as the roster names the student
    std::filesystem::path file; // the student's scenario file in the pack
};

struct ClassPack {
    std::vector<PackedStudent> students; // in the roster's order
    std::filesystem::path key;
};

// How far a pack has come: students prepared (their key rows computed), then files written.
enum class PackStage { Prepared, Written };
using PackProgress = std::function<void(PackStage stage, size_t done, size_t total)>;

// Reads the scenario at `scenarioPath` and the roster at `rosterPath` and writes the pack as the
// folder `outDir`, all or nothing (PackFolder), telling `progress` (when given) how far it has
// come. The folder must not exist or be empty. A failure, with nothing written, when an input
// cannot be read, the folder holds files already, or a file of the pack cannot be written; its
// reason is the whole message.
[[nodiscard]] FileResultOf<ClassPack> MakeClassPack(const std::string& scenarioPath,
                                                    const std::string& rosterPath,
                                                    const std::filesystem::path& outDir,
                                                    const PackProgress& progress);

} // namespace tav
