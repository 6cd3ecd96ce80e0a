#pragma once

// The class pack: each student's own scenario file, with a fresh seed, and the teacher's marking
// key of every student's hidden drug and noise-free figures.

#include "command_line.h"
#include "text_output.h"

namespace tavsim {

// Reads cl.classScenario and cl.roster and writes the pack into cl.outDir, telling `out` what
// went where. Throws FileError, with nothing written, when an input cannot be read or the folder
// already holds a file of the pack; files already written are removed when a later one fails.
void MakeClassPack(const CommandLine& cl, TextOutput& out);

} // namespace tavsim
