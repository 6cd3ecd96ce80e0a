#pragma once

// The two ways tavsim gives up. Each carries the one-line message for standard error; main maps
// them to the exit status.

#include <stdexcept>
#include <string>

namespace tavsim {

// The command line cannot be obeyed: unknown option, drug or ion, a missing or malformed value.
// Exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file cannot be read, written or is refused. Exit status 1.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace tavsim
