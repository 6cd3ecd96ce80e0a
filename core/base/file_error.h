#pragma once

// The one result of every file operation: the value asked for, or a FileError that says what
// failed (its cause), the system's error number, the file, whether the target had already been
// replaced when the failure came, and the reason in words for the user ("it is a folder", "the
// disk is full"). Callers decide on the cause, never on the words.

#include <cstdint>
#include <filesystem>
#include <string>
#if __has_include(<expected>)
#include <expected>
#endif
#if !defined(__cpp_lib_expected)
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#endif

namespace tav {

enum class FileFailure : uint8_t {
    // A file as a whole
    Refused,    // not a file this program may read or replace (a folder, a pipe, a link)
    NotOpened,  // it could not be opened or created
    NotRead,    // reading it failed or it ended early
    NotWritten, // writing it failed
    NotFlushed, // it, or its folder, could not be flushed to disk
    NotRenamed, // the finished file could not take the target's place
    // The experiment's files
    WorkFileNotCreated, // no work file could be made: the experiment cannot go on
    HeaderNotWritten,   // the work file's header block
    RecordNotWritten,   // a record, or a record's analysis block, of the work file
    NoRecordSelected,   // there is no selected record to write to
    NotSaved,           // the experiment file was not written; an earlier file is unchanged
    NotLoaded,          // the file was refused; the experiment is as it was
    LogNotWritten,      // the experiment file was saved, but not the log beside it
    NotConfirmed,       // the experiment file was saved, but its folder was not flushed to disk
};

struct FileError {
    FileFailure cause = FileFailure::NotWritten;
    int error = 0;              // the system's error number (errno) when it is known, else 0
    std::filesystem::path path; // the file concerned
    bool replaced = false;      // the target had already been replaced (only its flush failed)
    std::string reason;         // why, in words for the user; may be empty
    int32_t record = 0;         // the record concerned in a data file, when there is one
};

#if defined(__cpp_lib_expected)
template <typename T, typename E> using Expected = std::expected<T, E>;
template <typename E> using Unexpected = std::unexpected<E>;
#else
// The fuzz build's compiler (clang 14 with GCC 12's library) offers no std::expected; these
// stand in for it with the members the program uses, and the normal build never sees them.
template <typename E> class Unexpected {
public:
    explicit Unexpected(E error) : error_(std::move(error)) {}
    [[nodiscard]] E& error() & { return error_; }
    [[nodiscard]] const E& error() const& { return error_; }
    [[nodiscard]] E&& error() && { return std::move(error_); }

private:
    E error_;
};
template <typename E> Unexpected(E) -> Unexpected<E>;

template <typename T, typename E> class Expected {
public:
    Expected() requires std::is_default_constructible_v<T> : state_(std::in_place_index<0>) {}
    template <typename U = T>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Expected>)
        Expected(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <typename G>
    Expected(Unexpected<G> failure) : state_(std::in_place_index<1>, std::move(failure).error()) {}

    [[nodiscard]] bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }
    [[nodiscard]] T& operator*() { return std::get<0>(state_); }
    [[nodiscard]] const T& operator*() const { return std::get<0>(state_); }
    [[nodiscard]] T* operator->() { return &std::get<0>(state_); }
    [[nodiscard]] const T* operator->() const { return &std::get<0>(state_); }
    [[nodiscard]] E& error() { return std::get<1>(state_); }
    [[nodiscard]] const E& error() const { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

template <typename E> class Expected<void, E> {
public:
    Expected() = default;
    template <typename G> Expected(Unexpected<G> failure) : error_(std::move(failure).error()) {}

    [[nodiscard]] bool has_value() const { return !error_.has_value(); }
    explicit operator bool() const { return has_value(); }
    [[nodiscard]] E& error() { return *error_; }
    [[nodiscard]] const E& error() const { return *error_; }

private:
    std::optional<E> error_;
};
#endif

template <typename T> using FileResultOf = Expected<T, FileError>;
using FileResult = FileResultOf<void>;

// A failure, for `return Failed(...)` in a function returning any FileResultOf.
[[nodiscard]] inline Unexpected<FileError>
Failed(FileFailure cause, std::filesystem::path path = {}, int error = 0, std::string reason = {}) {
    return Unexpected(FileError{cause, error, std::move(path), false, std::move(reason)});
}

// Whether `result` failed with `cause`.
template <typename T>
[[nodiscard]] bool FailedWith(const FileResultOf<T>& result, FileFailure cause) {
    return !result.has_value() && result.error().cause == cause;
}

} // namespace tav
