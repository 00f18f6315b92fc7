#include "tools/cvhost/command_line.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "options/catalogue.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

enum CommandMask : unsigned {
  kForCheck = 1u << 0,
  kForOptions = 1u << 1,
  kForImport = 1u << 2,
  kForAll = kForCheck | kForOptions | kForImport,
};

struct OptionInfo {
  const char* name;
  bool takesValue;
  unsigned commands;
};

constexpr OptionInfo kOptions[] = {
    {"--module", true, kForAll},
    {"--json", false, kForOptions},
    {"--force", false, kForImport},
    {"--no-options", false, kForImport},
    {"--charset", true, kForImport},
    {"--platform", true, kForImport},
    {"--remove-line-end-returns", false, kForImport},
    {"--remove-paragraph-returns", false, kForImport},
    {"--no-typographers-quotes", false, kForImport},
    {"--spaces-to-tab", true, kForImport},
    {"--dictionary", true, kForImport},
    {"--positions", true, kForImport},
    {"--format", true, kForImport},
    {"--line-ends", true, kForImport},
    {"--raw", false, kForImport},
    {"-o", true, kForImport},
    {"--output", true, kForImport},
};

[[noreturn]] void Usage(const std::string& message) {
  throw ToolError(kExitUsage, message + "\nTry 'cvhost --help' for more information.");
}

const OptionInfo* FindOption(std::string_view name) {
  for (const OptionInfo& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

int ParseInteger(const std::string& option, const std::string& text) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, value);
  if (text.empty() || error != std::errc() || end != last) {
    Usage(option + " needs a whole number, not '" + text + "'");
  }
  return value;
}

std::string ValidCharsetList() {
  std::string list;
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    if (!list.empty()) list += ", ";
    list += "\"";
    list += entry.name;
    list += "\"";
  }
  return list;
}

// The catalogue's names, and "Unicode": one of the values the offered list holds, which no
// catalogue name matches, so that it selects entry 0 as ANSI does.
bool IsCharsetName(const std::string& name) {
  if (name == "Unicode") return true;
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    if (name == entry.name) return true;
  }
  return false;
}

void ApplyOption(Invocation& inv, const std::string& name, const std::string& value) {
  if (name == "--module") {
    if (value.empty()) Usage("--module needs a path");
    inv.modulePath = value;
  } else if (name == "--json") {
    inv.json = true;
  } else if (name == "--force") {
    inv.force = true;
  } else if (name == "--no-options") {
    inv.noOptions = true;
  } else if (name == "--charset") {
    if (!IsCharsetName(value)) {
      Usage("unknown charset '" + value + "'; valid names are: " + ValidCharsetList() +
            " and \"Unicode\"");
    }
    inv.preferences.charset = value;
  } else if (name == "--platform") {
    if (value != "PC" && value != "Macintosh" && value != "MACTEL") {
      Usage("--platform must be PC, Macintosh or MACTEL, not '" + value + "'");
    }
    inv.preferences.platform = value;
  } else if (name == "--remove-line-end-returns") {
    inv.preferences.removeLineEndReturns = true;
  } else if (name == "--remove-paragraph-returns") {
    inv.preferences.removeParagraphReturns = true;
  } else if (name == "--no-typographers-quotes") {
    inv.preferences.noTypographersQuotes = true;
  } else if (name == "--spaces-to-tab") {
    inv.preferences.spacesToTab = ParseInteger(name, value);
  } else if (name == "--dictionary") {
    inv.preferences.dictionary = ParseInteger(name, value);
  } else if (name == "--positions") {
    if (value == "bytes") {
      inv.positionsInUnits = false;
    } else if (value == "units") {
      inv.positionsInUnits = true;
    } else {
      Usage("--positions must be bytes or units, not '" + value + "'");
    }
  } else if (name == "--format") {
    if (value == "text") {
      inv.format = OutputFormat::kText;
    } else if (value == "trace") {
      inv.format = OutputFormat::kTrace;
    } else if (value == "summary") {
      inv.format = OutputFormat::kSummary;
    } else {
      Usage("--format must be text, trace or summary, not '" + value + "'");
    }
  } else if (name == "--line-ends") {
    if (value == "lf") {
      inv.lineEnds = LineEnds::kLf;
    } else if (value == "cr") {
      inv.lineEnds = LineEnds::kCr;
    } else if (value == "crlf") {
      inv.lineEnds = LineEnds::kCrLf;
    } else {
      Usage("--line-ends must be lf, cr or crlf, not '" + value + "'");
    }
  } else if (name == "--raw") {
    inv.raw = true;
  } else if (name == "-o" || name == "--output") {
    if (value.empty()) Usage(name + " needs a file name");
    inv.outputPath = value;
  }
}

bool HasPreferenceSettings(const PreferenceSettings& p) {
  return p.charset || p.platform || p.removeLineEndReturns || p.removeParagraphReturns ||
         p.noTypographersQuotes || p.spacesToTab || p.dictionary;
}

}  // namespace

Invocation ParseCommandLine(int argc, char** argv) {
  Invocation inv;
  std::vector<std::string> positional;
  std::vector<std::pair<const OptionInfo*, std::string>> given;
  bool endOfOptions = false;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (endOfOptions || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      endOfOptions = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      inv.command = Command::kHelp;
      return inv;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (arg.rfind("--", 0) == 0) {
      std::size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
      }
    } else if (arg.size() > 2 && arg.rfind("-o", 0) == 0) {
      name = "-o";
      value = arg.substr(2);
    }
    const OptionInfo* option = FindOption(name);
    if (option == nullptr) Usage("unknown option '" + name + "'");
    if (option->takesValue && !value) {
      if (i + 1 >= argc) Usage("option '" + name + "' needs a value");
      value = argv[++i];
    } else if (!option->takesValue && value) {
      Usage("option '" + name + "' takes no value");
    }
    given.emplace_back(option, value.value_or(""));
  }

  if (positional.empty()) Usage("no command given");
  const std::string& command = positional.front();
  unsigned mask = 0;
  if (command == "check") {
    inv.command = Command::kCheck;
    mask = kForCheck;
  } else if (command == "options") {
    inv.command = Command::kOptions;
    mask = kForOptions;
  } else if (command == "import") {
    inv.command = Command::kImport;
    mask = kForImport;
  } else if (command == "help") {
    inv.command = Command::kHelp;
    return inv;
  } else {
    Usage("unknown command '" + command + "'");
  }
  inv.files.assign(positional.begin() + 1, positional.end());

  bool lineEndsGiven = false;
  for (const auto& [option, value] : given) {
    if ((option->commands & mask) == 0) {
      Usage("option '" + std::string(option->name) + "' does not apply to '" + command + "'");
    }
    if (std::strcmp(option->name, "--line-ends") == 0) lineEndsGiven = true;
    ApplyOption(inv, option->name, value);
  }

  switch (inv.command) {
    case Command::kCheck:
      if (inv.files.empty()) Usage("check needs at least one file");
      break;
    case Command::kOptions:
    case Command::kImport:
      if (inv.files.size() != 1) Usage(command + " needs exactly one file");
      break;
    case Command::kHelp:
      break;
  }
  if (inv.command == Command::kImport) {
    if (inv.noOptions && HasPreferenceSettings(inv.preferences)) {
      Usage("--no-options gives Init no preference list, so no import option can be set");
    }
    if (inv.format != OutputFormat::kText && (inv.raw || lineEndsGiven)) {
      Usage("--raw and --line-ends apply only to --format text");
    }
    if (inv.raw && lineEndsGiven) {
      Usage("--raw writes the stored bytes unchanged, so it cannot take --line-ends");
    }
  }
  return inv;
}

const char* HelpText() {
  return R"(Usage: cvhost COMMAND [OPTION...] FILE...

Loads a reader module as the framework does, drives it through the stand-in
framework and shows what the reader hands over.

Commands:
  check FILE...     Ask CanRead about each file; prints "FILE: text" or
                    "FILE: not text" per file.
  options FILE      Show the import options the reader offers for FILE: group
                    and option names from the module's string table, the
                    choices of each enumeration, initial values and what the
                    byte-order findings say.
  import FILE       Import FILE and write the result (see --format).
  help              Show this text (also --help, -h).

Options for every command:
  --module PATH     Load the reader module at PATH. Default: the environment
                    variable CVHOST_MODULE, else plaintext.cvrd in the directory
                    of the cvhost executable.

Options of options:
  --json            Print the options as one JSON object.

Options of import, set on the offered preference list before it goes to Init:
  --charset NAME    Character set: any of the 47 catalogue names, for example
                    "ANSI", "Unicode UTF8", "ShiftJIS" or "Windows Cyrillic"
                    (quote names with spaces), or "Unicode", the offered
                    value that selects entry 0 as "ANSI" does (no catalogue
                    name matches it). Sets the text of 1000.
  --platform P      PC, Macintosh or MACTEL (2000).
  --remove-line-end-returns   A single return becomes a space (5100).
  --remove-paragraph-returns  Two or more returns become one (5200).
  --no-typographers-quotes    Turns "Use Typographer's Quotes" off (5300).
  --spaces-to-tab N Replace runs of N or more spaces by a tab (6100, 6200).
  --dictionary N    Dictionary-language option N (the integer 3000, entry 5).
  --positions bytes|units
                    units calls SetPositionsInBytes(false) after Init, so that
                    positions in UTF-16 text count 16-bit units.
  --no-options      Call Init with no preference list at all (cannot be
                    combined with the options above).
  --force           Import even when CanRead says the file is not text.

Output of import:
  --format text     (default) The imported text as UTF-8, decoded from each
                    child story's bytes by its run's encoding and code page.
  --format trace    JSON Lines: one event per line, exactly what the host saw:
                    canRead, getPublication, element, beginChunk, endChunk, end.
  --format summary  A short report: file, size, CanRead's answer, encoding and
                    byte order, options in force, child stories, bytes read and
                    stored, time and throughput.
  --line-ends lf|cr|crlf
                    How the stored returns are written in text output
                    (default lf).
  --raw             Write the stored bytes unchanged, without decoding (text
                    output only; for code pages without a converter).
  -o FILE, --output FILE
                    Write the output to FILE, atomically: a temporary file in
                    the same directory is renamed at the end, and a failed
                    import leaves no file behind. A device such as /dev/null
                    is written directly.

A progress bar appears on standard error for imports of files larger than
8 MiB when standard error is a terminal.

Exit status:
  0  success (check: every file is text)
  1  usage error: bad command line, unknown charset, a code page that no
     converter handles (use --raw); check: some file is not text
  2  a file cannot be opened, read or written (input, output or module); the
     message names the file and the system's reason
  3  CanRead refused the file and --force was not given
  4  the reader reported a failure (the message gives the framework's error
     code) or handed over something the host cannot use
)";
}

}  // namespace cvhost
