#include "experiment_log.h"

#include "text/unsafe_characters.h"

#include <algorithm>
#include <charconv>

namespace tav {

namespace {

constexpr std::string_view RecordWord = "  record ";
constexpr std::string_view TextGap = "  ";

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 32 || c == 127;
}

// `text` as one line of the log: its ASCII controls (line breaks, tabs) as blanks, the other
// controls and the characters that reorder text as escapes (\u202E), never raw.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (IsControl(c))
            c = ' ';
    if (!text::FirstUnsafeCharacter(text))
        return text;
    return text::EscapeUnsafeCharacters(text);
}

bool IsRecordText(std::string_view text) {
    return text == RecordedText ||
           (text.starts_with(RecordedText) && text.substr(RecordedText.size()).starts_with(' '));
}

// One line as an entry; false when it is not one. Only what LogLine writes back unchanged is
// an entry: no control character (the writer would blank it) and the record number in its
// plain form (no leading zero).
bool ParseLine(std::string_view line, LogEntry& entry) {
    if (std::any_of(line.begin(), line.end(), IsControl) || text::FirstUnsafeCharacter(line))
        return false;
    const size_t word = line.find(RecordWord);
    if (word == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(word + RecordWord.size());
    if (rest.starts_with('0'))
        return false;
    int32_t record = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), record);
    if (error != std::errc() || end == rest.data() || record < 1)
        return false;
    rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    if (!rest.starts_with(TextGap) || rest.size() == TextGap.size())
        return false;
    entry.clock = std::string(line.substr(0, word));
    entry.record = record;
    entry.text = std::string(rest.substr(TextGap.size()));
    entry.kind = IsRecordText(entry.text) ? LogKind::Record : LogKind::Change;
    return true;
}

// The number of records present at `entry`.
int32_t RecordsAt(const LogEntry& entry) {
    return entry.kind == LogKind::Record ? entry.record : entry.record - 1;
}

} // namespace

void ExperimentLog::Add(LogEntry entry) {
    entry.clock = OneLine(std::move(entry.clock));
    entry.text = OneLine(std::move(entry.text));
    entries_.push_back(std::move(entry));
}

std::vector<LogEntry> ExperimentLog::Changes() const {
    std::vector<LogEntry> changes;
    for (const LogEntry& entry : entries_)
        if (entry.kind == LogKind::Change)
            changes.push_back(entry);
    return changes;
}

int32_t ExperimentLog::RecordCount() const {
    return entries_.empty() ? 0 : RecordsAt(entries_.back());
}

std::string ExperimentLog::Text() const {
    std::string text;
    for (const LogEntry& entry : entries_)
        text.append(LogLine(entry)).append(1, '\n');
    return text;
}

std::string LogLine(const LogEntry& entry) {
    std::string line = entry.clock;
    line.append(RecordWord).append(std::to_string(entry.record)).append(TextGap);
    return line.append(entry.text);
}

ParsedLog ParseLog(std::string_view text) {
    ParsedLog parsed;
    int32_t lineNumber = 0;
    int32_t records = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.find_first_not_of(' ') == std::string_view::npos)
            continue;
        LogEntry entry;
        const bool read = ParseLine(line, entry);
        if (!read || RecordsAt(entry) < records) {
            return {{},
                    "line " + std::to_string(lineNumber) +
                        (read ? " goes back to an earlier record" : " is not a log entry")};
        }
        records = RecordsAt(entry);
        parsed.log.Add(std::move(entry));
    }
    return parsed;
}

} // namespace tav
