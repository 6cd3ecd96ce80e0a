/*
 * Writes go straight to the wrapped C stream without checking results; failures stay in the
 * stream's error flag until Flush reports them.
 */
#include "text_output.h"

#include "tool_error.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tavsim {

TextOutput& TextOutput::operator<<(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream_);
    return *this;
}

TextOutput& TextOutput::operator<<(char c) {
    std::fputc(c, stream_);
    return *this;
}

void TextOutput::Flush() {
    // fflush catches bytes failing now; ferror catches failures recorded by earlier fwrite or
    // fputc calls.
    if (std::fflush(stream_) != 0 || std::ferror(stream_))
        throw FileError(std::string("cannot write standard output: ") + std::strerror(errno));
}

} // namespace tavsim
