// The three commands of cvhost: check, options and import. Each returns the exit status, or
// throws ToolError. Used by main.
#ifndef CVHOST_COMMANDS_H_
#define CVHOST_COMMANDS_H_

#include "tools/cvhost/command_line.h"

namespace cvhost {

int RunCheck(const Invocation& invocation);
int RunOptions(const Invocation& invocation);
int RunImport(const Invocation& invocation);

}  // namespace cvhost

#endif  // CVHOST_COMMANDS_H_
