#pragma once

// What the fuzz targets share: a failed property stops the run like a memory error does.

#include <cstdio>
#include <cstdlib>

namespace tav::fuzz {

inline void Check(bool condition, const char* target, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", target, what);
        std::abort();
    }
}

} // namespace tav::fuzz
