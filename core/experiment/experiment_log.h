#pragma once

// The experiment log: what shaped each sweep and when. Every change to the preparation or the
// stimulus is an entry carrying the record number it precedes; every committed record is an
// entry carrying the number it made. Kept as plain text, one entry a line:
//
//     14:02:31  record 12  tubocurarine 2E-6 M
//
// The clock text is whatever the caller's clock gave; the log never reads a clock itself.
//
// The log's file beside an experiment file begins with a line naming the records it describes,
// by their RecordsFingerprint in sixteen lower-case hexadecimal digits:
//
//     records fingerprint 0123456789abcdef

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

enum class LogKind : uint8_t {
    Change, // a change that shapes the sweeps after it; `record` is the next record's number
    Record, // a committed record; `record` is its number
};

struct LogEntry {
    std::string clock;  // the time of day, "14:02:31"
    int32_t record = 0; // see LogKind
    LogKind kind = LogKind::Change;
    std::string text; // "tubocurarine 2E-6 M"; a record's text begins with "recorded"

    bool operator==(const LogEntry&) const = default;
};

// The text of every committed record's entry.
inline constexpr std::string_view RecordedText = "recorded";

class ExperimentLog {
public:
    // Appends an entry. ASCII control characters in the texts (a line break in a file name)
    // become blanks, so that every entry stays one line; the other control characters and those
    // that reorder text are written as escapes (\u202E), never raw.
    void Add(LogEntry entry);
    void Clear() { entries_.clear(); }

    [[nodiscard]] const std::vector<LogEntry>& Entries() const { return entries_; }
    // The changes alone, each with the record it precedes: for marking them on a plot of the
    // records.
    [[nodiscard]] std::vector<LogEntry> Changes() const;
    // How many records the experiment held at the last entry: that of the last record entry, or
    // one less than the record a last change precedes; 0 for an empty log.
    [[nodiscard]] int32_t RecordCount() const;
    // The log as its file holds it: one line per entry, each ended by a line feed.
    [[nodiscard]] std::string Text() const;

    bool operator==(const ExperimentLog&) const = default;

private:
    std::vector<LogEntry> entries_;
};

// One entry as a line of the log, without the line feed.
[[nodiscard]] std::string LogLine(const LogEntry& entry);

// The log as its file beside the experiment file holds it: the fingerprint line, then Text().
[[nodiscard]] std::string LogFileText(const ExperimentLog& log, uint64_t fingerprint);

struct ParsedLog {
    ExperimentLog log;                   // the entries read; empty when `problem` is set
    std::optional<uint64_t> fingerprint; // from a first line as LogFileText writes it
    std::string problem; // why the text is not a log, naming the line; empty when it is one
};

// Reads a log's text (line feed or CR LF line ends; blank lines are skipped), with or without
// the fingerprint line as its first line that is not blank. A line that is not an entry as
// LogLine writes it (a control character or one that reorders text within it, a record number
// with a leading
// zero), or record numbers that go backwards, make the whole text refused: every entry read is
// written back unchanged.
[[nodiscard]] ParsedLog ParseLog(std::string_view text);

} // namespace tav
