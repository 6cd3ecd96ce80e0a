#pragma once

// Standard output for tavsim's text: buffered, numbers in plain decimal, and write errors
// (a full disk, a closed pipe) reported instead of lost.

#include "text/csv_text.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace tavsim {

class TextOutput {
public:
    explicit TextOutput(std::FILE* stream) : stream_(stream) {}

    TextOutput& operator<<(std::string_view text);
    TextOutput& operator<<(char c);

    // Throws FileError when anything written so far failed to arrive.
    void Flush();

private:
    std::FILE* stream_;
};

using tav::PlainDecimal;

} // namespace tavsim
