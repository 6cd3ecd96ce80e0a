#include "class_pack.h"

#include "experiment/scenario.h"
#include "experiment/scenario_session.h"
#include "experiment/text_case.h"
#include "files/small_text_file.h"
#include "marking_key.h"
#include "model/noise_free_figures.h"
#include "pack_folder.h"
#include "safe_file_name.h"
#include "terminal_text.h"
#include "text_lines.h"
#include "text_trim.h"
#include "tool_error.h"
#include "utf8_text.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace tavsim {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view KeyFileName = "marking-key.csv";
constexpr std::string_view ScenarioExtension = ".tavs";
constexpr mode_t ScenarioMode = 0666; // under the umask, as any new file
constexpr mode_t KeyMode = 0600;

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
    // Room for a class of many thousand students with long names.
    constexpr size_t LargestRoster = size_t{16} << 20;
    const tav::SmallTextFile file = tav::ReadSmallTextFile(path, LargestRoster);
    if (!file.problem.empty())
        throw FileError("cannot read the roster " + path + ": " + file.problem);
    std::vector<Student> students;
    std::unordered_map<std::string, int32_t> lineOf; // by the folded name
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
        if (const auto [earlier, fresh] = lineOf.emplace(Folded(name), number); !fresh)
            throw FileError("the roster " + path + " names " + std::string(name) +
                            " twice, in any case (lines " + std::to_string(earlier->second) +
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
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, int> nextNumber; // by the folded stem: where to go on trying
    std::unordered_set<uint32_t> seeds;
    for (Student& s : students) {
        const std::string stem = SafeFileStem(s.name);
        std::string name = stem + std::string(ScenarioExtension);
        int& n = nextNumber.try_emplace(Folded(stem), 2).first->second;
        for (; taken.contains(Folded(name)); ++n)
            name = stem + "-" + std::to_string(n) + std::string(ScenarioExtension);
        taken.insert(Folded(name));
        s.fileName = name;
        do
            s.seed = tav::FreshSeed();
        while (!seeds.insert(s.seed).second);
    }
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

// Progress of a long pack on a terminal: standard error's line rewritten now and then.
class PackProgress {
public:
    PackProgress(size_t total, const char* doing)
        : total_(total), doing_(doing), shown_(total >= ShownFrom && ::isatty(STDERR_FILENO) == 1) {
    }
    void Done(size_t count) {
        if (!shown_ || (count < last_ + Step && count != total_))
            return;
        last_ = count;
        std::fprintf(stderr, "\rtavsim: class pack: %zu of %zu students %s", count, total_, doing_);
        std::fflush(stderr);
    }
    ~PackProgress() {
        if (shown_)
            std::fputc('\n', stderr);
    }
    PackProgress(const PackProgress&) = delete;
    PackProgress& operator=(const PackProgress&) = delete;

private:
    static constexpr size_t ShownFrom = 500; // a smaller pack is made in a blink
    static constexpr size_t Step = 100;
    size_t total_;
    const char* doing_;
    bool shown_;
    size_t last_ = 0;
};

// A student's scenario file and key line; `problem` says why it could not be made.
struct StudentFiles {
    std::string scenario;
    std::string keyLine;
    std::string problem;
};

StudentFiles FilesOf(const Student& s, const std::string& classScenario) {
    StudentFiles files;
    files.scenario = tav::ScenarioForStudent(classScenario, s.name, s.seed);
    const tav::ScenarioRead own = tav::ParseScenario(files.scenario);
    if (!own.ok())
        files.problem = "cannot make " + s.name + "'s scenario: " + own.error.message;
    else
        files.keyLine = KeyLine(KeyRowOf(s, own.scenario));
    return files;
}

// Every student's files. Each key line runs the student's preparation to rest, which takes a
// few milliseconds: the students are shared among the processor's cores.
std::vector<StudentFiles> MakeEveryStudentsFiles(const std::vector<Student>& students,
                                                 const std::string& classScenario) {
    std::vector<StudentFiles> made(students.size());
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    auto work = [&](PackProgress* progress) {
        for (size_t i = next++; i < students.size(); i = next++) {
            made[i] = FilesOf(students[i], classScenario);
            const size_t count = ++done;
            if (progress != nullptr)
                progress->Done(count);
        }
    };
    PackProgress progress(students.size(), "prepared");
    const size_t helpers = std::min<size_t>(std::max(std::thread::hardware_concurrency(), 1u) - 1,
                                            students.size() / 64);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t)
        threads.emplace_back(work, nullptr);
    work(&progress);
    for (std::thread& t : threads)
        t.join();
    progress.Done(students.size());
    for (const StudentFiles& files : made)
        if (!files.problem.empty())
            throw FileError(files.problem);
    return made;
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
    const std::vector<StudentFiles> made = MakeEveryStudentsFiles(students, file.text);
    // Only now is anything written: a signal before this point leaves nothing to remove.
    const fs::path dir = cl.outDir;
    PackFolder pack(dir);
    std::string key = std::string(MarkingKeyHeader) + "\n";
    {
        PackProgress progress(students.size(), "written");
        for (size_t i = 0; i < students.size(); ++i) {
            pack.Write(students[i].fileName, made[i].scenario, ScenarioMode);
            key += made[i].keyLine;
            progress.Done(i + 1);
        }
    }
    // The key holds every student's seed: for the teacher's eyes alone.
    pack.Write(std::string(KeyFileName), key, KeyMode);
    pack.Publish();
    for (const Student& s : students)
        out << s.name << " -> " << EscapeControlCharacters((dir / s.fileName).string()) << "\n";
    out << "marking key -> " << EscapeControlCharacters((dir / KeyFileName).string()) << "\n";
}

} // namespace tavsim
