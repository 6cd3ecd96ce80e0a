/*
 * Shows a class pack's progress as one line on standard error, rewritten with \r; each change of
 * stage ends the previous line, and the destructor ends the last.
 */
#include "pack_progress.h"

#include <cstdio>
#include <unistd.h>

namespace tavsim {

TerminalPackProgress::~TerminalPackProgress() {
    EndLine();
}

void TerminalPackProgress::EndLine() {
    if (shown_)
        std::fputc('\n', stderr);
    shown_ = false;
}

void TerminalPackProgress::Report(tav::PackStage stage, size_t done, size_t total) {
    if (stage_ != stage) {
        EndLine();
        stage_ = stage;
        shown_ = total >= ShownFrom && ::isatty(STDERR_FILENO) == 1;
        last_ = 0;
    }
    // With Step 100, done 250 after 200 is skipped, while 300, or done equal to total, prints.
    if (!shown_ || (done < last_ + Step && done != total))
        return;
    last_ = done;
    const char* doing = stage == tav::PackStage::Prepared ? "prepared" : "written";
    std::fprintf(stderr, "\rtavsim: class pack: %zu of %zu students %s", done, total, doing);
    std::fflush(stderr);
}

} // namespace tavsim
