#pragma once

// How far a long class pack has come, on standard error when it is a terminal: the line
// rewritten now and then, once for the students prepared and once for the files written.

#include "classroom/class_pack.h"

#include <cstddef>
#include <optional>

namespace tavsim {

class TerminalPackProgress {
public:
    TerminalPackProgress() = default;
    ~TerminalPackProgress();
    TerminalPackProgress(const TerminalPackProgress&) = delete;
    TerminalPackProgress& operator=(const TerminalPackProgress&) = delete;

    // The class pack's report: `done` of `total` students at `stage`.
    void Report(tav::PackStage stage, size_t done, size_t total);

private:
    void EndLine();

    static constexpr size_t ShownFrom = 500; // a smaller pack is made in a blink
    static constexpr size_t Step = 100;
    std::optional<tav::PackStage> stage_;
    bool shown_ = false;
    size_t last_ = 0;
};

} // namespace tavsim
