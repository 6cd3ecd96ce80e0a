#pragma once

// An open C stream that is closed when it goes out of scope.

#include <cstdio>
#include <memory>

namespace tav {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace tav
