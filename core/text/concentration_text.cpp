#include "concentration_text.h"

#include "text_numbers.h"
#include "text_trim.h"
#include "unsafe_characters.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tav {

namespace {

struct Unit {
    std::string_view name;
    double factor; // to mol/l for a drug, to mmol/l for an ion
};

constexpr std::array<Unit, 6> DrugUnits = {{
    {"M", 1.0},
    {"mM", 1e-3},
    {"\u00B5M", 1e-6}, // the micro sign
    {"\u03BCM", 1e-6}, // the Greek mu
    {"uM", 1e-6},
    {"nM", 1e-9},
}};
constexpr std::array<Unit, 1> IonUnits = {{{"mM", 1.0}}};

constexpr float DrugCeiling = 1e-2f; // mol/l: 10 mM, as a float holds it
constexpr float IonCeiling = 500.0f; // mmol/l

constexpr size_t LongestQuote = 40; // bytes of a typed text a message repeats

// `text` in quotes for a message; a long one cut short (between UTF-8 sequences) with "...", its
// control characters and those that reorder text as escapes.
// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about a literal plus a string.
std::string Quoted(std::string_view text) {
    size_t cut = text.size();
    if (cut > LongestQuote) {
        cut = LongestQuote;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
    }
    std::string quoted(1, '"');
    quoted.append(text::EscapeUnsafeCharacters(text.substr(0, cut)));
    if (cut < text.size())
        quoted.append("...");
    return quoted.append(1, '"');
}

std::string UnitAdvice(ConcentrationOf whose) {
    return whose == ConcentrationOf::Drug
               ? "give a drug's concentration in M, mM, \u00B5M (or uM) or nM"
               : "give an ion's concentration in mM";
}

ConcentrationReading Refused(std::string problem) {
    return {ConcentrationReading::Outcome::Refused, 0, std::move(problem)};
}

// The number at the start of `text` and the rest after it; false when there is none.
bool SplitNumber(std::string_view text, double& number, std::string_view& rest) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // A second sign, "inf" and "nan" are no numbers a student types for a concentration.
    if (first == last || !(*first == '.' || (*first >= '0' && *first <= '9')))
        return false;
    const std::from_chars_result read =
        std::from_chars(first, last, number, std::chars_format::general);
    if (read.ec == std::errc::invalid_argument)
        return false;
    if (read.ec == std::errc::result_out_of_range)
        number = std::numeric_limits<double>::infinity();
    number = negative ? -number : number;
    rest = std::string_view(read.ptr, static_cast<size_t>(last - read.ptr));
    return true;
}

template <size_t N> const Unit* UnitNamed(const std::array<Unit, N>& units, std::string_view name) {
    for (const Unit& unit : units)
        if (unit.name == name)
            return &unit;
    return nullptr;
}

} // namespace

ConcentrationReading ReadConcentration(std::string_view text, ConcentrationOf whose) {
    const std::string_view typed = TrimSpace(text);
    if (typed.empty())
        return {};
    double number = 0;
    std::string_view rest;
    if (!SplitNumber(typed, number, rest))
        return Refused(Quoted(typed) +
                       " is not a concentration: type a number and a unit, such as " +
                       (whose == ConcentrationOf::Drug ? "2 \u00B5M." : "2.5 mM."));
    const std::string_view unitName = TrimSpace(rest);
    constexpr Unit bare{"", 1.0}; // molar for a drug, mM for an ion, as the boxes' labels read
    const Unit* unit = unitName.empty()                 ? &bare
                       : whose == ConcentrationOf::Drug ? UnitNamed(DrugUnits, unitName)
                                                        : UnitNamed(IonUnits, unitName);
    if (unit == nullptr)
        return Refused(Quoted(typed) + " is not a concentration the program can read: " +
                       Quoted(unitName) + " is no unit it knows; " + UnitAdvice(whose) + ".");
    const double value = number * unit->factor;
    // Below zero there is no bath to make, and the model's equilibrium potentials lose meaning.
    if (value < 0)
        return Refused(Quoted(typed) + " is below zero: a concentration cannot be negative.");
    if (!std::isfinite(value) || value > std::numeric_limits<float>::max())
        return Refused(Quoted(typed) + " is far too large a concentration.");
    return {ConcentrationReading::Outcome::Read, static_cast<float>(value), {}};
}

float ConcentrationOr(std::string_view text, ConcentrationOf whose, float present,
                      const WarningSink& sink) {
    const ConcentrationReading reading = ReadConcentration(text, whose);
    if (reading.outcome == ConcentrationReading::Outcome::Refused)
        Warn(sink, reading.problem);
    return reading.outcome == ConcentrationReading::Outcome::Read ? reading.value : present;
}

std::string LoggedConcentration(float value, ConcentrationOf whose) {
    constexpr int Shown = 4;
    constexpr int Exact = 9; // enough for any float to read back as itself
    for (int digits = Shown; digits < Exact; ++digits) {
        std::string text = FormatGeneral(value, digits);
        const ConcentrationReading back = ReadConcentration(text, whose);
        if (back.outcome == ConcentrationReading::Outcome::Read && back.value == value)
            return text;
    }
    return FormatGeneral(value, Exact);
}

bool PlausibleConcentration(float value, ConcentrationOf whose) {
    if (!(value >= 0))
        return false;
    return whose == ConcentrationOf::Drug ? value < DrugCeiling : value <= IonCeiling;
}

std::string ImplausibleConcentrationQuestion(std::string_view what, std::string_view typed,
                                             ConcentrationOf whose) {
    const std::string range = whose == ConcentrationOf::Drug ? "drugs act here well below 10 mM"
                                                             : "a bath holds an ion at 0 to 500 mM";
    return std::string(what) + " at " + Quoted(TrimSpace(typed)) +
           " is not a concentration a real experiment uses (" + range + "). Apply it anyway?";
}

} // namespace tav
