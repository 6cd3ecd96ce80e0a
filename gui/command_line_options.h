#pragma once

// The program's command line: --help, --version, a scenario to start (--scenario FILE) and an
// experiment file to open at start.

#include <QString>

namespace tav::gui {

struct CommandLineOptions {
    QString scenarioFile;   // empty: no scenario
    QString experimentFile; // empty: start with a fresh experiment
};

// Reads the command line. --help and --version, and a command line that is not understood, are
// answered on the terminal and end the program before any window opens (exit status 0 for help
// and version, 2 for a command line that is not understood); no display is needed for them.
[[nodiscard]] CommandLineOptions ReadCommandLine(int argc, char* argv[]);

} // namespace tav::gui
