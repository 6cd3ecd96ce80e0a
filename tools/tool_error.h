#pragma once

// The two ways tavsim gives up. Each carries the one-line message for standard error; main maps
// them to the exit status.

#include "base/file_error.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace tavsim {

// A message that keeps every byte of its text, a NUL included (what() would end at one): texts
// from files and names are part of it.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message)
        : std::runtime_error(message), message_(message) {}

    [[nodiscard]] const std::string& message() const { return message_; }

private:
    std::string message_;
};

// The command line cannot be obeyed: unknown option, drug or ion, a missing or malformed value.
// Exit status 2.
struct UsageError : ToolError {
    using ToolError::ToolError;
};

// A file cannot be read, written or is refused. Exit status 1.
struct FileError : ToolError {
    using ToolError::ToolError;
};

// A failure to read the file the error names: "cannot read FILE: why", or the reason alone when
// it names the file already or no file is named.
[[noreturn]] inline void ThrowReadFailure(const tav::FileError& error) {
    const std::string path = error.path.string();
    if (path.empty() || error.reason.starts_with(path))
        throw FileError(error.reason);
    throw FileError("cannot read " + path + ": " + error.reason);
}

// A failure to write: "cannot write FILE: why", or the reason alone when no file is named.
[[noreturn]] inline void ThrowWriteFailure(const tav::FileError& error) {
    if (error.path.empty())
        throw FileError(error.reason);
    throw FileError("cannot write " + error.path.string() + ": " + error.reason);
}

// The value of a read, or its failure thrown.
template <typename T> T ReadOrThrow(tav::FileResultOf<T> result) {
    if (!result)
        ThrowReadFailure(result.error());
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// The value of a write, or its failure thrown.
template <typename T> T WriteOrThrow(tav::FileResultOf<T> result) {
    if (!result)
        ThrowWriteFailure(result.error());
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// The value of a classroom operation, or its failure thrown: its reason is the whole message.
template <typename T> T ValueOrThrow(tav::FileResultOf<T> result) {
    if (!result)
        throw FileError(result.error().reason);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace tavsim
