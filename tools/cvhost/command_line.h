// The command line of cvhost: what the user asked for, parsed and checked before anything is
// loaded (with CLI11, its options defined from the option table, tools/cvhost/option_table.h).
// Used by main and by the commands.
#ifndef CORVANE_TOOLS_CVHOST_COMMAND_LINE_H_
#define CORVANE_TOOLS_CVHOST_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "tools/cvhost/option_values.h"

namespace cvhost {

// kHelp and kVersion print Invocation::text and end.
enum class Command { kHelp, kVersion, kCheck, kOptions, kImport, kCharsets };
enum class OutputFormat { kText, kTrace, kSummary };
enum class LineEnds { kLf, kCr, kCrLf };

// The name of standard input and standard output on the command line.
inline constexpr const char* kStandardStream = "-";

struct Invocation {
  Command command = Command::kHelp;
  std::string text;  // kHelp, kVersion: what to print
  std::vector<std::string> files;
  std::string modulePath;  // empty: CVHOST_MODULE, else the module beside the tool
  bool json = false;       // check, options, charsets, import --format summary
  // import
  bool force = false;
  bool noOptions = false;
  bool positionsInUnits = false;
  PreferenceSettings preferences;
  OutputFormat format = OutputFormat::kText;
  LineEnds lineEnds = LineEnds::kLf;
  bool raw = false;
  std::string outputPath;  // empty or "-": standard output
  std::string outputDir;   // empty: none; else one output file per input in it
  bool inPlace = false;    // each input replaced by its text
  int jobs = 1;            // imports run at once, each in a process of its own
  bool strict = false;     // ill-formed input or a replacement fails the import
  bool quiet = false;      // no notes or hints on standard error (errors and warnings stay)
};

// Parses argv (argv[0] is the program). Throws ToolError with kExitUsage on a bad command line.
Invocation ParseCommandLine(int argc, char** argv);

// The text of `cvhost --help`, or of `cvhost COMMAND --help` for a command's name.
std::string HelpText(const std::string& command = std::string());

// The name of the file --output-dir writes for `input` with `format` (and --json).
std::string OutputNameFor(const std::string& input, OutputFormat format, bool json);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_COMMAND_LINE_H_
