/*
 * Parses scenario text line by line into a Scenario, and writes one back out. ParseScenario skips
 * blank and '#' lines, hands each other line to a Reader, and turns the first LineProblem thrown
 * anywhere below into a ScenarioError carrying the line being read. Reader::Finish then runs the
 * checks that need the whole file. The Reader remembers the first line of each once-only key, drug
 * and ion, so that repeats are refused. ScenarioText writes a Scenario as KEY=value lines in a
 * fixed order, and ScenarioForStudent copies a text with its student and seed lines replaced.
 */
#include "scenario.h"

#include "files/small_text_file.h"
#include "text/text_case.h"
#include "text/text_lines.h"
#include "text/text_numbers.h"
#include "text/text_trim.h"
#include "text/unsafe_characters.h"
#include "text/utf8_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tav {

namespace {

constexpr std::string_view Blanks = " \t";

// Only trailing blanks and tabs are cut; an all-blank text gives an empty view.
std::string_view TrimEnd(std::string_view text) {
    const size_t last = text.find_last_not_of(Blanks);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// `text` in quotes for a message, its control characters and those that reorder text as escapes.
std::string Quoted(std::string_view text) {
    return "\"" + text::EscapeUnsafeCharacters(text) + "\"";
}

// Thrown while reading a line; carries what is wrong with it.
struct LineProblem {
    std::string message;
};

// Each row's commandName is followed by ", " and then `extra`, so an empty `extra` leaves a
// trailing ", " that IonLine cuts off.
template <typename Table> std::string CommandNames(const Table& table, std::string_view extra) {
    std::string names;
    for (const auto& row : table)
        names += std::string(row.commandName) + ", ";
    return names + std::string(extra);
}

// A concentration: a plain decimal number (no locale), 0 or more, optionally followed by `unit`.
float Concentration(std::string_view text, std::string_view unit, std::string_view what) {
    std::string_view number = TrimBlanksAndTabs(text);
    // The unit is matched in any case, and only when something precedes it, so a lone "M" stays as
    // the number text and is refused. Example: " 2e-6 m " trims to "2e-6 m", loses "m", and parses
    // as 2e-6.
    if (number.size() > unit.size() &&
        EqualIgnoringCase(number.substr(number.size() - unit.size()), unit))
        number = TrimEnd(number.substr(0, number.size() - unit.size()));
    float value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The end check refuses trailing text: "2 uM" drops "M" but leaves "2 u". isfinite refuses the
    // "inf" and "nan" that from_chars accepts, and an empty text is refused before its parse
    // result is used.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size() ||
        !std::isfinite(value) || value < 0)
        throw LineProblem{std::string(what) + " needs a concentration of 0 or more (" +
                          std::string(unit) + ", as 2e-6 or 0.5), not " +
                          Quoted(TrimBlanksAndTabs(text))};
    return value;
}

uint32_t SeedNumber(std::string_view text) {
    const std::string_view digits = TrimBlanksAndTabs(text);
    // It is parsed as 64-bit so values just above the 32-bit range can be told apart and refused;
    // from_chars takes no sign for unsigned types, so "-1" fails.
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        value > std::numeric_limits<uint32_t>::max())
        throw LineProblem{"seed takes a whole number from 0 to 4294967295, not " + Quoted(digits)};
    return static_cast<uint32_t>(value);
}

// "NAME=VALUE" of a drug= or ion= line.
std::pair<std::string_view, std::string_view>
NameAndValue(std::string_view value, std::string_view key, std::string_view unit) {
    const size_t eq = value.find('=');
    // The split is at the first '=' of the value; only the name is trimmed here, since
    // Concentration trims the rest. Example: "tub = 1e-6" gives "tub" and " 1e-6".
    if (eq == std::string_view::npos || TrimBlanksAndTabs(value.substr(0, eq)).empty())
        throw LineProblem{std::string(key) + " takes NAME=" + std::string(unit) + ", not " +
                          Quoted(TrimBlanksAndTabs(value))};
    return {TrimBlanksAndTabs(value.substr(0, eq)), value.substr(eq + 1)};
}

ScenarioDrug DrugLine(std::string_view value) {
    const auto [name, conc] = NameAndValue(value, "drug", "CONC");
    ScenarioDrug drug;
    // "x" in any case leaves drug.drug empty, which marks the unknown drug.
    if (!EqualIgnoringCase(name, "x")) {
        drug.drug = DrugNamed(name);
        if (!drug.drug)
            throw LineProblem{"unknown drug " + Quoted(name) + " (" +
                              CommandNames(DrugTable, "or x for the unknown drug") + ")"};
    }
    drug.molar = Concentration(conc, "M", "drug=" + std::string(name));
    return drug;
}

ScenarioIon IonLine(std::string_view value) {
    const auto [name, conc] = NameAndValue(value, "ion", "MM");
    const std::optional<Ion> ion = IonNamed(name);
    if (!ion) {
        std::string names = CommandNames(IonTable, "");
        // Drops the trailing ", " that CommandNames leaves when `extra` is empty.
        names.resize(names.size() - 2);
        throw LineProblem{"unknown ion " + Quoted(name) + " (" + names + ")"};
    }
    return {*ion, Concentration(conc, "mM", "ion=" + std::string(name))};
}

// The trimmed word is compared in any case with each choice in order. The message joins the names
// as "a, b or c": for stim that is "none, nerve or muscle", and for two choices "none or student".
template <typename T, size_t N>
T Choice(std::string_view key, std::string_view value,
         const std::array<std::pair<std::string_view, T>, N>& choices) {
    const std::string_view word = TrimBlanksAndTabs(value);
    std::string names;
    for (size_t i = 0; i < N; ++i) {
        if (EqualIgnoringCase(choices[i].first, word))
            return choices[i].second;
        names += std::string(i == 0       ? ""
                             : i + 1 == N ? " or "
                                          : ", ") +
                 std::string(choices[i].first);
    }
    throw LineProblem{std::string(key) + " takes " + names + ", not " + Quoted(word)};
}

ScenarioUnknown UnknownLine(std::string_view value) {
    const std::string_view name = TrimBlanksAndTabs(value);
    if (EqualIgnoringCase(name, "random"))
        return {true, Drug::Tub};
    const std::optional<Drug> drug = DrugNamed(name);
    if (!drug)
        throw LineProblem{"unknown takes a drug (" + CommandNames(DrugTable, "or random") +
                          "), not " + Quoted(name)};
    return {false, *drug};
}

// A text value: no control characters but tabs, and nothing that shows text in another order.
std::string TextValue(std::string_view key, std::string_view value, bool required) {
    // The value is checked before any trimming. The message's kind depends on the code point:
    // 0x202A and above is reported as reordering text, anything lower as a control character.
    if (const std::optional<char32_t> c = text::FirstUnsafeCharacter(value))
        throw LineProblem{std::string(key) + " holds " + text::CharacterName(*c) + ", " +
                          (*c >= 0x202A ? "a character that shows text in another order"
                                        : "a control character")};
    if (required && TrimBlanksAndTabs(value).empty())
        throw LineProblem{std::string(key) + " needs a text"};
    return std::string(value);
}

// A stimulus box's text, read as the box reads it ("2,5 nA" as "2.5 nA", whatever the locale
// of the window that shows it); a text the sweep would read as no number is refused rather than
// taken as 0.
std::string BoxValue(std::string_view key, std::string_view value, std::string_view example) {
    // The converted text is what is stored, so "2,5 nA" is kept as "2.5 nA"; ExtractNumber decides
    // whether a number is present.
    std::string text = DecimalCommasAsPoints(TextValue(key, value, true));
    if (!ExtractNumber(text))
        throw LineProblem{std::string(key) + " needs a number as typed in its box (" +
                          std::string(example) + "), not " + Quoted(TrimBlanksAndTabs(value))};
    return text;
}

class Reader {
public:
    // The key is cut at the first '=', trimmed and lowered, so "TITLE = x" and "title=x" are
    // alike. The value keeps its blanks until each key trims it. instructions and lock may repeat,
    // and drug and ion may repeat only with different names.
    void Line(int32_t number, std::string_view line) {
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            throw LineProblem{"it is not KEY=value: " + Quoted(TrimBlanksAndTabs(line))};
        const std::string key = LowerKey(TrimBlanksAndTabs(line.substr(0, eq)));
        const std::string_view value = line.substr(eq + 1);
        if (key == "instructions") {
            // Only the end is trimmed, so leading blanks of an instruction survive; an empty
            // instruction is allowed.
            s_.instructions.push_back(TextValue(key, TrimEnd(value), false));
            return;
        }
        if (key == "drug") {
            s_.drugs.push_back(DrugLine(value));
            // The repeat key uses the table's command name rather than the text as typed, so two
            // spellings of one drug count as a repeat. A throw here leaves the entry in s_, but
            // ParseScenario then returns no Scenario.
            Once("drug " + DrugKey(s_.drugs.back()), number);
            if (!s_.drugs.back().drug)
                unknownDoseLine_ = number;
            return;
        }
        if (key == "ion") {
            s_.ions.push_back(IonLine(value));
            Once("ion " + std::string(IonTable[IndexOf(s_.ions.back().ion)].commandName), number);
            return;
        }
        if (key == "lock") {
            const auto lock = Choice<ScenarioLock, 3>(key, value,
                                                      {{{"drugs", ScenarioLock::Drugs},
                                                        {"ions", ScenarioLock::Ions},
                                                        {"stimulus", ScenarioLock::Stimulus}}});
            // A lock given again is taken once rather than refused.
            if (!s_.Locks(lock))
                s_.locks.push_back(lock);
            return;
        }
        static constexpr std::array<std::string_view, 8> onceKeys = {
            "title", "stim", "amplitude", "duration", "unknown", "variation", "seed", "student"};
        if (std::find(onceKeys.begin(), onceKeys.end(), key) == onceKeys.end())
            throw LineProblem{"unknown key " + Quoted(key) +
                              " (title, instructions, stim, amplitude, duration, drug, ion, "
                              "unknown, lock, variation, seed or student)"};
        // This runs before the value is read, so a repeat is reported as a repeat even when its
        // value is also wrong.
        Once(key, number);
        if (key == "title") {
            s_.title = TextValue(key, TrimBlanksAndTabs(value), true);
        } else if (key == "stim") {
            s_.stim = Choice<StimMode, 3>(key, value,
                                          {{{"none", StimMode::None},
                                            {"nerve", StimMode::Nerve},
                                            {"muscle", StimMode::Muscle}}});
        } else if (key == "amplitude") {
            s_.amplitude = BoxValue(key, value, "5 nA");
        } else if (key == "duration") {
            s_.duration = BoxValue(key, value, "2 ms");
        } else if (key == "unknown") {
            s_.unknown = UnknownLine(value);
        } else if (key == "variation") {
            s_.variation = Choice<bool, 2>(key, value, {{{"none", false}, {"student", true}}});
        } else if (key == "seed") {
            s_.seed = SeedNumber(value);
        } else {
            s_.student = TextValue(key, TrimBlanksAndTabs(value), true);
        }
    }

    // Checks that need the whole file.
    void Finish() {
        // ScenarioError carries its own line, the drug=x line, rather than the last line read,
        // which is what ParseScenario would add to a LineProblem.
        if (unknownDoseLine_ != 0 && !s_.unknown)
            throw ScenarioError{unknownDoseLine_,
                                "drug=x puts the unknown drug in the bath, but no unknown= line "
                                "names it"};
    }

    Scenario& Result() { return s_; }

private:
    static std::string LowerKey(std::string_view key) {
        std::string lower(key);
        for (char& c : lower)
            c = AsciiLower(c);
        return lower;
    }

    static std::string DrugKey(const ScenarioDrug& drug) {
        return drug.drug ? std::string(RowOf(*drug.drug).commandName) : "x";
    }

    // A key that may be given once (or a drug or ion given once).
    void Once(const std::string& key, int32_t number) {
        // A linear search in the order the entries were first seen; the list holds one entry per
        // once-only key, drug and ion met.
        for (const auto& [name, line] : seen_)
            if (name == key)
                throw LineProblem{key + " is given twice (first on line " + std::to_string(line) +
                                  ")"};
        seen_.emplace_back(key, number);
    }

    Scenario s_;
    std::vector<std::pair<std::string, int32_t>> seen_;
    int32_t unknownDoseLine_ = 0;
};

void Append(std::string& text, std::string_view key, std::string_view value) {
    text += key;
    text += '=';
    text += value;
    text += '\n';
}

// to_chars with no format gives the shortest text that reads back as the same float, so a
// concentration survives writing and reading again. 32 characters hold any float, and "0" is only
// written if the conversion fails.
std::string ShortestNumber(float value) {
    char digits[32];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    return ec == std::errc() ? std::string(digits, end) : "0";
}

// The None case breaks to the shared return, so any value outside the listed cases also writes
// "none"; LockName does the same with "drugs".
std::string_view StimName(StimMode mode) {
    switch (mode) {
    case StimMode::Nerve:
        return "nerve";
    case StimMode::Muscle:
        return "muscle";
    case StimMode::None:
        break;
    }
    return "none";
}

std::string_view LockName(ScenarioLock lock) {
    switch (lock) {
    case ScenarioLock::Ions:
        return "ions";
    case ScenarioLock::Stimulus:
        return "stimulus";
    case ScenarioLock::Drugs:
        break;
    }
    return "drugs";
}

// Whether the line (without its end) sets `key`.
bool SetsKey(std::string_view line, std::string_view key) {
    const size_t eq = line.find('=');
    return eq != std::string_view::npos &&
           EqualIgnoringCase(TrimBlanksAndTabs(line.substr(0, eq)), key);
}

} // namespace

bool Scenario::Locks(ScenarioLock lock) const {
    return std::find(locks.begin(), locks.end(), lock) != locks.end();
}

// `number` lives outside the try so the catch can report the line that threw. The first problem
// ends the parse, and a Scenario is returned only when no line threw.
ScenarioRead ParseScenario(std::string_view text) {
    Reader reader;
    TextLines lines(text);
    int32_t number = 0;
    try {
        while (lines.Next()) {
            number = lines.Number();
            const std::string_view line = lines.Line();
            // The UTF-8 test runs before the comment test, so comment lines must be UTF-8 too.
            if (!IsUtf8(line))
                throw LineProblem{"it is not UTF-8 text"};
            const std::string_view content = TrimBlanksAndTabs(line);
            if (content.empty() || content.starts_with('#'))
                continue;
            reader.Line(number, line);
        }
        reader.Finish();
    } catch (const LineProblem& problem) {
        return {{}, {number, problem.message}};
    } catch (const ScenarioError& error) {
        return {{}, error};
    }
    return {std::move(reader.Result()), {}};
}

ScenarioRead ReadScenarioFile(const std::filesystem::path& path) {
    const SmallTextFile file = ReadSmallTextFile(path);
    if (!file.problem.empty())
        return {{}, {0, file.problem}};
    return ParseScenario(file.text);
}

std::string DescribeScenarioError(const std::filesystem::path& path, const ScenarioError& error) {
    if (error.line == 0)
        return path.string() + ": " + error.message;
    return path.string() + ", line " + std::to_string(error.line) + ": " + error.message;
}

// Keys are written in a fixed order whatever order the scenario was read in; optional fields are
// written only when set, and empty text fields are left out.
std::string ScenarioText(const Scenario& s) {
    std::string text;
    if (!s.title.empty())
        Append(text, "title", s.title);
    for (const std::string& line : s.instructions)
        Append(text, "instructions", line);
    if (s.stim)
        Append(text, "stim", StimName(*s.stim));
    if (s.amplitude)
        Append(text, "amplitude", *s.amplitude);
    if (s.duration)
        Append(text, "duration", *s.duration);
    for (const ScenarioDrug& d : s.drugs)
        Append(text, "drug",
               std::string(d.drug ? RowOf(*d.drug).commandName : "x") + "=" +
                   ShortestNumber(d.molar));
    for (const ScenarioIon& i : s.ions)
        Append(text, "ion",
               std::string(IonTable[IndexOf(i.ion)].commandName) + "=" +
                   ShortestNumber(i.millimolar));
    if (s.unknown)
        Append(text, "unknown", s.unknown->random ? "random" : RowOf(s.unknown->drug).commandName);
    for (ScenarioLock lock : s.locks)
        Append(text, "lock", LockName(lock));
    if (s.variation)
        Append(text, "variation", "student");
    if (s.seed)
        Append(text, "seed", std::to_string(*s.seed));
    if (!s.student.empty())
        Append(text, "student", s.student);
    return text;
}

// Every student and seed line, in any case or spacing, is dropped and all other lines are copied
// as they are, so the result holds exactly one of each, at its end. Every line of the result ends
// with '\n'.
std::string ScenarioForStudent(std::string_view text, std::string_view student, uint32_t seed) {
    std::string result;
    for (TextLines lines(text); lines.Next();) {
        const std::string_view line = lines.Line();
        if (SetsKey(line, "student") || SetsKey(line, "seed"))
            continue;
        result.append(line).append(1, '\n');
    }
    Append(result, "student", student);
    Append(result, "seed", std::to_string(seed));
    return result;
}

} // namespace tav
