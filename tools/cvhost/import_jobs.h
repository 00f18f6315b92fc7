// The -j runner of `cvhost import`: the files imported by a pool of processes, N at once, each
// file by the same per-file path as an import in one process, the outputs in the order given.
// To one output (standard output or -o), a process holds its file's output (in memory, beyond
// kHeldInMemory in an unnamed file in TMPDIR) until the files before it have been written, and
// then writes it to the output itself; its turn then lets it write the rest as it goes. Of the
// files still being imported, those nearest their turn, one for each CPU, go on; the others
// wait after a head start. A process that cannot be started (ulimit -u, ulimit -n) leaves fewer
// imports at once; a signal that ends cvhost ends the processes with it. POSIX only: on Windows the
// files are imported one after the other. Used by the import command.
#ifndef CORVANE_TOOLS_CVHOST_IMPORT_JOBS_H_
#define CORVANE_TOOLS_CVHOST_IMPORT_JOBS_H_

#include <cstddef>
#include <functional>
#include <string>

#include "tools/cvhost/command_line.h"
#include "tools/cvhost/output_sink.h"

namespace cvhost {

// What a process holds of its file's output in memory before that file's turn.
inline constexpr std::size_t kHeldInMemory = std::size_t{32} << 20;

// The import of the file `path`: into `part`, its share of the one output `output` (which the
// input may not be), or with both null on its own (--output-dir, or written in place). Throws
// ToolError.
using FileImport =
    std::function<void(const std::string& path, OutputSink* part, const OutputSink* output)>;

// Imports invocation.files, invocation.jobs at once, each with `importFile`: into the one output
// of invocation.outputPath when `oneOutput`, else each on its own. Every failure is reported; a
// process that a signal ends fails its file. The status is that of the first file, in the order
// given, that failed; the one output is finished only when none did.
int ImportInProcesses(const Invocation& invocation, bool oneOutput, const FileImport& importFile);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_IMPORT_JOBS_H_
