// Arbitrary bytes as a stimulus amplitude or duration typed in its box (or given to tavsim's
// --amplitude and --duration), then logged as the window logs a stimulus. Besides memory errors
// and undefined behaviour it stops when a number read is not finite, when the reader the sweep
// uses and the one tavsim checks with disagree, when a text with a decimal comma is not read as
// the same text with a point, or when the log's line holds a control character or one that
// reorders text, or does not read back as the entry.

#include "experiment/experiment_log.h"
#include "text/text_numbers.h"
#include "text/unsafe_characters.h"

#include "fuzz_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Check(bool condition, const char* what) {
    tav::fuzz::Check(condition, "fuzz_stimulus_text", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    const std::optional<long double> number = tav::ExtractNumber(typed);
    if (number)
        Check(std::isfinite(*number), "a number read is finite");
    Check(tav::ExtractFloat(typed, 0) == number.value_or(0), "the sweep reads what tavsim checks");

    const std::string pointed = tav::DecimalCommasAsPoints(typed);
    Check(tav::DecimalCommasAsPoints(pointed) == pointed, "points stay points");
    if (typed.find('.') == std::string_view::npos) {
        std::string byHand(typed);
        std::replace(byHand.begin(), byHand.end(), ',', '.');
        Check(pointed == byHand, "each decimal comma is read as a point");
    } else {
        Check(pointed == typed, "a text with a point keeps its commas");
    }

    tav::ExperimentLog log;
    log.Add({"12:00:00", 1, tav::LogKind::Change, "muscle stimulus " + pointed});
    const std::string text = log.Text();
    std::string line = text.substr(0, text.size() - 1);
    Check(text.ends_with('\n') && line.find('\n') == std::string::npos, "an entry is one line");
    Check(!tav::text::FirstUnsafeCharacter(line) &&
              std::none_of(line.begin(), line.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
          "the log holds no control character");
    const tav::ParsedLog parsed = tav::ParseLog(text);
    Check(parsed.problem.empty() && parsed.log == log, "the log reads back as written");
    return 0;
}
