// cvhost: the stand-in host's command-line front end. Loads a reader module, drives it through
// the stand-in framework and shows what the reader hands over.
#include <cstdio>
#include <new>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "tools/cvhost/command_line.h"
#include "tools/cvhost/commands.h"
#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/standard_streams.h"

int main(int argc, char** argv) {
  using namespace cvhost;
  GuardStandardStreams();
#ifdef _WIN32
  // Output bytes go out as they are: no LF to CR LF translation on the standard streams.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  try {
    Invocation invocation = ParseCommandLine(argc, argv);
    switch (invocation.command) {
      case Command::kHelp:
      case Command::kVersion:
        return RunPrint(invocation.text);
      case Command::kCharsets:
        return RunCharsets(invocation);
      case Command::kCheck:
        return RunCheck(invocation);
      case Command::kOptions:
        return RunOptions(invocation);
      case Command::kImport:
        return RunImport(invocation);
    }
  } catch (const ToolError& error) {
    std::fprintf(stderr, "cvhost: %s\n", error.what());
    return error.Status();
  } catch (const std::bad_alloc&) {
    std::fputs("cvhost: out of memory\n", stderr);
    return kExitReaderFailure;
  } catch (...) {
    std::fputs("cvhost: the reader threw an exception\n", stderr);
    return kExitReaderFailure;
  }
  return kExitSuccess;
}
