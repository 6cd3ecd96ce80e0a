#pragma once

// Concentrations as the student types them, with their units: a drug's in M, mM, µM (also
// "uM") or nM, a bare number being molar; an ion's in mM, a bare number being mM. The number
// takes a point for decimals, whatever the locale, and may have an exponent ("2E-6"). Text
// that cannot be read so is refused with the reason, never read as something else; so is a
// negative concentration.

#include "base/warning_sink.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

// Whose concentration is typed: a drug's (read in mol/l) or an ion's (read in mmol/l).
enum class ConcentrationOf : uint8_t { Drug, Ion };

struct ConcentrationReading {
    enum class Outcome : uint8_t {
        Blank,   // nothing but blanks: the concentration stays as it is
        Read,    // `value` holds it
        Refused, // `problem` tells the student why
    };
    Outcome outcome = Outcome::Blank;
    float value = 0;     // mol/l for a drug, mmol/l for an ion
    std::string problem; // a sentence for the student
};

// The concentration typed in `text` (UTF-8).
[[nodiscard]] ConcentrationReading ReadConcentration(std::string_view text, ConcentrationOf whose);

// The concentration typed in `text`, or `present` when the text is blank or refused; a refused
// text is told to `sink`.
[[nodiscard]] float ConcentrationOr(std::string_view text, ConcentrationOf whose, float present,
                                    const WarningSink& sink);

// `value` (mol/l for a drug, mmol/l for an ion) as the log writes it: four significant digits
// ("2E-6"), or as many more as it takes for ReadConcentration to read the very same value back,
// so that the experiment replayed from its log applies what the student applied.
[[nodiscard]] std::string LoggedConcentration(float value, ConcentrationOf whose);

// Whether `value` (mol/l for a drug, mmol/l for an ion) is one a bath plausibly holds: a drug
// below 10 mM, an ion from 0 to 500 mM, neither negative.
[[nodiscard]] bool PlausibleConcentration(float value, ConcentrationOf whose);

// The question asked before an implausible concentration typed as `typed` is applied to `what`
// ("Tubocurarine", "External Ca").
[[nodiscard]] std::string ImplausibleConcentrationQuestion(std::string_view what,
                                                           std::string_view typed,
                                                           ConcentrationOf whose);

} // namespace tav
