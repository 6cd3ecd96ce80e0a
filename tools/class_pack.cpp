#include "class_pack.h"

#include "experiment/scenario.h"
#include "experiment/scenario_session.h"
#include "experiment/text_case.h"
#include "files/small_text_file.h"
#include "files/whole_file.h"
#include "marking_key.h"
#include "model/noise_free_figures.h"
#include "safe_file_name.h"
#include "terminal_text.h"
#include "text_lines.h"
#include "text_trim.h"
#include "tool_error.h"
#include "utf8_text.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace tavsim {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view KeyFileName = "marking-key.csv";
constexpr std::string_view ScenarioExtension = ".tavs";

struct Student {
    std::string name;
    int32_t line = 0;
    std::string fileName;
    uint32_t seed = 0;
};

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        c = tav::AsciiLower(c);
    return folded;
}

std::vector<Student> ReadRoster(const std::string& path) {
    const tav::SmallTextFile file = tav::ReadSmallTextFile(path);
    if (!file.problem.empty())
        throw FileError("cannot read the roster " + path + ": " + file.problem);
    std::vector<Student> students;
    for (tav::TextLines lines(file.text); lines.Next();) {
        const int32_t number = lines.Number();
        const std::string_view name = tav::TrimBlanksAndTabs(lines.Line());
        if (name.empty() || name.starts_with('#'))
            continue;
        const bool control = std::any_of(name.begin(), name.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
        });
        if (!tav::IsUtf8(name) || control)
            throw FileError("cannot read the roster " + path + ", line " + std::to_string(number) +
                            ": it is not a name in UTF-8 text");
        for (const Student& earlier : students)
            if (Folded(earlier.name) == Folded(name))
                throw FileError("the roster " + path + " names " + std::string(name) +
                                " twice, in any case (lines " + std::to_string(earlier.line) +
                                " and " + std::to_string(number) +
                                "): make the names differ, so each has a file and a row");
        students.push_back({std::string(name), number, {}, 0});
    }
    if (students.empty())
        throw FileError("the roster " + path + " names no student");
    return students;
}

// File names, distinct even where a system ignores letter case, and fresh distinct seeds.
void NameAndSeed(std::vector<Student>& students) {
    std::set<std::string> taken;
    std::set<uint32_t> seeds;
    for (Student& s : students) {
        const std::string stem = SafeFileStem(s.name);
        std::string name = stem + std::string(ScenarioExtension);
        for (int n = 2; taken.contains(Folded(name)); ++n)
            name = stem + "-" + std::to_string(n) + std::string(ScenarioExtension);
        taken.insert(Folded(name));
        s.fileName = name;
        do
            s.seed = tav::FreshSeed();
        while (!seeds.insert(s.seed).second);
    }
}

void CheckFolder(const fs::path& dir, const std::vector<Student>& students) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (fs::exists(status) && !fs::is_directory(status))
        throw FileError("cannot make the class pack in " + dir.string() + ": it is not a folder");
    if (!fs::exists(status) && (fs::create_directories(dir, ec), ec))
        throw FileError("cannot make the folder " + dir.string() + ": " + ec.message());
    std::vector<std::string> names{std::string(KeyFileName)};
    for (const Student& s : students)
        names.push_back(s.fileName);
    for (const std::string& name : names)
        if (fs::exists(fs::symlink_status(dir / name, ec)) || fs::is_symlink(dir / name, ec))
            throw FileError(dir.string() + " already holds " + name +
                            " (from an earlier pack?): nothing was written. Choose a new folder, "
                            "or move the old pack away first");
}

KeyRow KeyRowOf(const Student& s, const tav::Scenario& scenario) {
    const tav::SessionStart start = tav::StartSession(scenario, s.name, s.seed);
    const tav::NoiseFreeFigures figures =
        tav::ComputeNoiseFreeFigures(tav::StartingModel(start.session));
    KeyRow row;
    row.student = s.name;
    row.seed = s.seed;
    if (start.session.unknown)
        row.unknownDrug = std::string(tav::RowOf(*start.session.unknown).commandName);
    row.restingMv = figures.restingMv;
    row.meppMv = figures.meppMv;
    row.quantalContent = figures.quantalContent;
    return row;
}

// Writes every file, or none: those written are removed when one fails.
void WriteAll(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<fs::path> written;
    for (const auto& [name, text] : files) {
        const tav::FileResult wrote = tav::WriteWholeFile(dir / name, text);
        if (!wrote.has_value()) {
            const std::string why = wrote.error().reason;
            std::error_code ignored;
            for (const fs::path& done : written)
                fs::remove(done, ignored);
            throw FileError("cannot write " + (dir / name).string() + ": " + why +
                            "; nothing of the pack was kept");
        }
        written.push_back(dir / name);
    }
}

} // namespace

void MakeClassPack(const CommandLine& cl, TextOutput& out) {
    const tav::SmallTextFile file = tav::ReadSmallTextFile(cl.classScenario);
    if (!file.problem.empty())
        throw FileError("cannot read the scenario " + cl.classScenario + ": " + file.problem);
    const tav::ScenarioRead read = tav::ParseScenario(file.text);
    if (!read.ok())
        throw FileError("cannot read the scenario " +
                        tav::DescribeScenarioError(cl.classScenario, read.error));
    std::vector<Student> students = ReadRoster(cl.roster);
    NameAndSeed(students);
    const fs::path dir = cl.outDir;
    CheckFolder(dir, students);

    std::vector<std::pair<std::string, std::string>> files;
    std::string key = std::string(MarkingKeyHeader) + "\n";
    for (const Student& s : students) {
        const std::string text = tav::ScenarioForStudent(file.text, s.name, s.seed);
        const tav::ScenarioRead own = tav::ParseScenario(text);
        if (!own.ok())
            throw FileError("cannot make " + s.name + "'s scenario: " + own.error.message);
        files.emplace_back(s.fileName, text);
        key += KeyLine(KeyRowOf(s, own.scenario));
    }
    files.emplace_back(std::string(KeyFileName), key);
    WriteAll(dir, files);
    for (const Student& s : students)
        out << s.name << " -> " << EscapeControlCharacters((dir / s.fileName).string()) << "\n";
    out << "marking key -> " << EscapeControlCharacters((dir / KeyFileName).string()) << "\n";
}

} // namespace tavsim
