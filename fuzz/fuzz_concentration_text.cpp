// Arbitrary bytes as a concentration typed in the drug or ion dialog. Besides memory errors and
// undefined behaviour it stops when a reading is not finite or below zero, when a refusal or the
// question asked before an implausible value says nothing or holds a control character or one
// that reorders text, or when a text is read differently once its decimal comma is a point.

#include "text/concentration_text.h"
#include "text/text_numbers.h"
#include "text/unsafe_characters.h"

#include "fuzz_check.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

void Check(bool condition, const char* what) {
    tav::fuzz::Check(condition, "fuzz_concentration_text", what);
}

bool Shown(const std::string& message) {
    return !message.empty() && !tav::text::FirstUnsafeCharacter(message) &&
           message.find('\t') == std::string::npos;
}

void CheckReading(std::string_view text, tav::ConcentrationOf whose) {
    using Outcome = tav::ConcentrationReading::Outcome;
    const tav::ConcentrationReading reading = tav::ReadConcentration(text, whose);
    if (reading.outcome == Outcome::Refused) {
        Check(Shown(reading.problem), "a refusal says why, as text fit to show");
        return;
    }
    Check(reading.problem.empty(), "a reading has no problem");
    if (reading.outcome == Outcome::Blank)
        return;
    Check(std::isfinite(reading.value) && reading.value >= 0, "a reading is a concentration");
    if (!tav::PlausibleConcentration(reading.value, whose))
        Check(Shown(tav::ImplausibleConcentrationQuestion("Tubocurarine", text, whose)),
              "the question is text fit to show");
    const tav::ConcentrationReading pointed =
        tav::ReadConcentration(tav::DecimalCommasAsPoints(text), whose);
    if (text.find(',') == std::string_view::npos)
        Check(pointed.outcome == reading.outcome && pointed.value == reading.value,
              "a text without a comma reads the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckReading(text, tav::ConcentrationOf::Drug);
    CheckReading(text, tav::ConcentrationOf::Ion);
    return 0;
}
