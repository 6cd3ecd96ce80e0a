#include "class_pack.h"

#include "experiment/scenario.h"
#include "experiment/scenario_session.h"
#include "files/small_text_file.h"
#include "files/whole_file.h"
#include "marking_key.h"
#include "model/noise_free_figures.h"
#include "roster.h"
#include "terminal_text.h"
#include "tool_error.h"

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

std::vector<Student> ReadRoster(const std::string& path) {
    const tav::SmallTextFile file = tav::ReadSmallTextFile(path);
    if (!file.problem.empty())
        throw FileError("cannot read the roster " + path + ": " + file.problem);
    std::vector<Student> students;
    for (RosterName& r : ReadRosterText(file.text, path))
        students.push_back({std::move(r.name), r.line, {}, 0});
    return students;
}

// File names, distinct even where a system ignores letter case, and fresh distinct seeds.
void NameAndSeed(std::vector<Student>& students) {
    std::vector<std::string> names;
    for (const Student& s : students)
        names.push_back(s.name);
    const std::vector<std::string> files = DistinctFileNames(names, ScenarioExtension);
    std::set<uint32_t> seeds;
    for (size_t i = 0; i < students.size(); ++i) {
        Student& s = students[i];
        s.fileName = files[i];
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
