#pragma once

// The class pack: each student's own scenario file, with a fresh seed, and the teacher's marking
// key of every student's hidden drug and noise-free figures.

#include "command_line.h"
#include "text_output.h"

namespace tavsim {

// Reads cl.classScenario and cl.roster and writes the pack as the folder cl.outDir, all or
// nothing (PackFolder), telling `out` what went where and standard error, when it is a terminal,
// how far a long pack has come. The folder must not exist or be empty. Throws FileError, with
// nothing written, when an input cannot be read, the folder holds files already, or a file of
// the pack cannot be written.
void MakeClassPack(const CommandLine& cl, TextOutput& out);

} // namespace tavsim
