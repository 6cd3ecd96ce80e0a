#pragma once

// A decimal-comma locale for the test program: German in UTF-8, generated once with localedef
// into a scratch folder named by LOCPATH, so the test needs no locale installed on the machine.
// While a CommaLocale lives, the C library's numbers (printf, strtod) write and read a comma.

#include "scratch_folder.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace tav::testing {

inline constexpr const char* CommaLocaleName = "de_DE.UTF-8";
inline constexpr const char* CommaLocaleMissing =
    "the de_DE.UTF-8 locale could not be generated: localedef and Debian's locales package are "
    "needed (scripts/install-deps installs them)";

// The folder holding the generated locale; made by the first call.
inline const TempDir& CommaLocaleFolder() {
    static const TempDir folder;
    static const bool generated = [] {
        const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                    (folder.path / CommaLocaleName).string() + "' >/dev/null 2>&1";
        // localedef ends with 1 on mere warnings; whether the locale works is checked by use.
        (void)std::system(command.c_str());
        return true;
    }();
    (void)generated;
    return folder;
}

class CommaLocale {
public:
    CommaLocale() {
        ::setenv("LOCPATH", CommaLocaleFolder().path.c_str(), 1);
        active_ = std::setlocale(LC_ALL, CommaLocaleName) != nullptr;
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // True when the locale is in force and the C library's decimal mark became a comma.
    [[nodiscard]] bool WritesAComma() const {
        return active_ && std::string(std::localeconv()->decimal_point) == ",";
    }

private:
    bool active_ = false;
};

} // namespace tav::testing
