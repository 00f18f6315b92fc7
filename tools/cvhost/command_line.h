// The command line of cvhost: what the user asked for, parsed and checked before anything is
// loaded. Used by main and by the commands.
#ifndef CVHOST_COMMAND_LINE_H_
#define CVHOST_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <vector>

namespace cvhost {

enum class Command { kHelp, kCheck, kOptions, kImport };
enum class OutputFormat { kText, kTrace, kSummary };
enum class LineEnds { kLf, kCr, kCrLf };

// Import options to set on the offered preference list before it goes to Init.
struct PreferenceSettings {
  std::optional<std::string> charset;   // text of enumeration 1000
  std::optional<std::string> platform;  // text of enumeration 2000
  bool removeLineEndReturns = false;    // Boolean 5100
  bool removeParagraphReturns = false;  // Boolean 5200
  bool noTypographersQuotes = false;    // Boolean 5300 false
  std::optional<int> spacesToTab;       // Boolean 6100 true and integer 6200
  std::optional<int> dictionary;        // integer 3000
};

struct Invocation {
  Command command = Command::kHelp;
  std::vector<std::string> files;
  std::string modulePath;  // empty: CVHOST_MODULE, else the module beside the tool
  bool json = false;       // options --json
  // import
  bool force = false;
  bool noOptions = false;
  bool positionsInUnits = false;
  PreferenceSettings preferences;
  OutputFormat format = OutputFormat::kText;
  LineEnds lineEnds = LineEnds::kLf;
  bool raw = false;
  std::string outputPath;  // empty: standard output
};

// Parses argv (argv[0] is the program). Throws ToolError with kExitUsage on a bad command line.
Invocation ParseCommandLine(int argc, char** argv);

// The text of `cvhost --help`.
const char* HelpText();

}  // namespace cvhost

#endif  // CVHOST_COMMAND_LINE_H_
