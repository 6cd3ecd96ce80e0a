// Arbitrary bytes as tavsim's arguments, split at each zero byte. Besides memory errors and
// undefined behaviour it stops on an exception other than a usage error, and on a command line
// admitted with values tavsim cannot act on.

#include "command_line.h"
#include "fuzz_check.h"
#include "tool_error.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition, const char* what) {
    tav::fuzz::Check(condition, "fuzz_tavsim_command_line", what);
}

std::vector<std::string_view> Arguments(const uint8_t* data, size_t size) {
    std::vector<std::string_view> args;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = std::min(text.find('\0', from), text.size());
        args.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string_view> args = Arguments(data, size);
    tavsim::CommandLine cl;
    try {
        cl = tavsim::ParseCommandLine(args);
    } catch (const tavsim::UsageError&) {
        return 0;
    }
    Check(cl.sweeps >= 0, "a sweep count of 0 or more");
    if (cl.action == tavsim::CommandLine::Action::Dump ||
        cl.action == tavsim::CommandLine::Action::Analyse)
        Check(!cl.dumpFile.empty(), "a file to read");
    if (cl.thresholdMv)
        Check(std::isfinite(*cl.thresholdMv) && *cl.thresholdMv > 0, "a threshold above 0");
    (void)tavsim::UsageText();
    return 0;
}
