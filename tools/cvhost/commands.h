// The commands of cvhost: check, options, import and charsets, and the printing of help and
// version texts. Each returns the exit status, or
// throws ToolError. Used by main.
#ifndef CORVANE_TOOLS_CVHOST_COMMANDS_H_
#define CORVANE_TOOLS_CVHOST_COMMANDS_H_

#include <string>

#include "tools/cvhost/command_line.h"

namespace cvhost {

int RunCheck(const Invocation& invocation);
int RunOptions(const Invocation& invocation);
int RunImport(const Invocation& invocation);
int RunCharsets(const Invocation& invocation);
// Writes `text` to standard output; a failed write is an error (kExitFile).
int RunPrint(const std::string& text);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_COMMANDS_H_
