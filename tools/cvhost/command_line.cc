#include "tools/cvhost/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>

#include "tools/cvhost/charset_names.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

constexpr const char* kCommands[] = {"check", "options", "import", "charsets", "help"};

// Options that take their value from the next word, for finding the command among the words.
constexpr const char* kValueOptions[] = {
    "--module", "--charset",   "--platform", "--spaces-to-tab", "--dictionary", "--positions",
    "--format", "--line-ends", "-o",         "--output",        "--output-dir", "-j",
    "--jobs"};

constexpr const char* kDescription =
    "Loads a reader module as the framework does, drives it through the stand-in framework and "
    "shows what the reader hands over.";

constexpr const char* kExitStatusText = R"(Exit status:
  0  success (check: every file is text)
  1  usage error: bad command line or value, unknown charset, a code page that
     no converter handles (use --raw)
  2  a file cannot be opened, read or written (input, output or module), an
     input that never ends (a device) or that changed while it was imported;
     the message names the file and the reason
  3  not text: check found a file that is not text, or import was refused one
     by CanRead and --force was not given
  4  the reader reported a failure (the message gives the framework's error
     code) or handed over something the host cannot use
  5  --strict: the input holds ill-formed text that the output replaces by
     U+FFFD
With several files, each failure is reported and the other files are still
handled; the status is that of the first file, in the order given, that
failed.)";

constexpr const char* kExitStatusesWhere = "'cvhost --help' lists the exit statuses.";

constexpr const char* kModuleHelp =
    "Load the reader module at PATH. Default: the environment variable CVHOST_MODULE, else "
    "plaintext.cvrd beside the cvhost executable, else the installed one in " CV_MODULE_DIR_FROM_BIN
    "/ from there, else in " CV_INSTALLED_MODULE_DIR "/.";

bool IsCommand(std::string_view word) {
  for (const char* command : kCommands) {
    if (word == command) return true;
  }
  return false;
}

bool TakesNextWord(std::string_view word) {
  for (const char* option : kValueOptions) {
    if (word == option) return true;
  }
  return false;
}

// Options may come before the command ("cvhost --format trace import f"): the command word is
// moved to the front, where CLI11 expects it. Returns the first word that is neither an option
// nor its value (the command, or what stands in its place).
std::string MoveCommandToFront(std::vector<std::string>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string word = words[i];
    if (word == "--") return std::string();
    if (TakesNextWord(word)) {
      ++i;
      continue;
    }
    if (word.size() > 1 && word[0] == '-') continue;
    if (IsCommand(word) && i != 0) {
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
      words.insert(words.begin(), word);
    }
    return word;
  }
  return std::string();
}

// Every option may be given once: a second value is refused rather than silently winning.
CLI::Option* Once(CLI::Option* option) {
  return option->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

// A flag takes no value ("--force=yes" is refused).
CLI::Option* Flag(CLI::Option* option) {
  return Once(option)->disable_flag_override();
}

// A whole number of at least `least`, checked before CLI11 converts it.
CLI::Validator WholeNumber(int least, const std::string& meaning) {
  return CLI::Validator(
      [least, meaning](std::string& text) -> std::string {
        int value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
          return "needs a whole number, not '" + text + "'";
        }
        if (value < least) return "must be " + meaning + ", not " + text;
        return std::string();
      },
      "");
}

// Puts the catalogue name in place of the name given; keeps the byte order it says, which the
// command line checks against --platform, and how its text is decoded.
CLI::Validator Charset(Invocation& inv, ByteOrder& byteOrder) {
  return CLI::Validator(
      [&inv, &byteOrder](std::string& text) -> std::string {
        if (CLI::detail::to_lower(text) == "auto") {
          text = "auto";
          return std::string();
        }
        CharsetLookup found = LookUpCharset(text);
        if (!found.choice) {
          if (!found.refusal.empty()) return found.refusal;
          return "unknown charset '" + text + "'; 'cvhost charsets' lists the catalogue";
        }
        text = found.choice->catalogueName;
        byteOrder = found.choice->byteOrder;
        inv.charsetConversion = found.choice->conversion;
        inv.charsetCodePage =
            plaintext::ScriptAndCodePageForCharacterSet(found.choice->index).codePage;
        return std::string();
      },
      "");
}

CLI::Validator Platform() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        for (const char* platform : {"PC", "Macintosh", "MACTEL"}) {
          if (CLI::detail::to_lower(text) == CLI::detail::to_lower(platform)) {
            text = platform;
            return std::string();
          }
        }
        return "must be PC, Macintosh or MACTEL, not '" + text + "'";
      },
      "");
}

// One word of a fixed set; the index of the word it is goes to `value`.
template <typename T>
CLI::Validator OneOf(std::vector<std::pair<std::string, T>> words, T& value) {
  return CLI::Validator(
      [words, &value](std::string& text) -> std::string {
        std::string list;
        for (const auto& [word, meaning] : words) {
          if (text == word) {
            value = meaning;
            return std::string();
          }
          list += (list.empty() ? "" : ", ") + word;
        }
        return "must be one of " + list + ", not '" + text + "'";
      },
      "");
}

constexpr int kHelpWidth = 80;
constexpr int kNameColumn = 30;

// `text` broken into lines of at most `width` columns at spaces; its own line breaks stay.
std::string Wrap(const std::string& text, int width) {
  std::string out;
  std::size_t lineStart = 0;
  std::size_t lastSpace = std::string::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\n') {
      lineStart = out.size();
      lastSpace = std::string::npos;
      continue;
    }
    if (text[i] == ' ') lastSpace = out.size() - 1;
    if (out.size() - lineStart > static_cast<std::size_t>(width) &&
        lastSpace != std::string::npos) {
      out[lastSpace] = '\n';
      lineStart = lastSpace + 1;
      lastSpace = std::string::npos;
    }
  }
  return out;
}

// CLI11's help with descriptions wrapped to the width of a terminal.
class WrappingFormatter : public CLI::Formatter {
 public:
  WrappingFormatter() { column_width(kNameColumn); }
  std::string make_option_desc(const CLI::Option* option) const override {
    return Wrap(CLI::Formatter::make_option_desc(option), kHelpWidth - kNameColumn);
  }
  std::string make_subcommand(const CLI::App* command) const override {
    std::stringstream out;
    CLI::detail::format_help(out, command->get_display_name(true),
                             Wrap(command->get_description(), kHelpWidth - kNameColumn),
                             kNameColumn);
    return out.str();
  }
  std::string make_description(const CLI::App* app) const override {
    return Wrap(CLI::Formatter::make_description(app), kHelpWidth);
  }
};

void AddModule(CLI::App& command, Invocation& inv) {
  Once(command.add_option("--module", inv.modulePath, kModuleHelp))
      ->type_name("PATH")
      ->check(CLI::Validator(
          [](std::string& text) { return text.empty() ? "needs a path" : std::string(); }, ""));
}

struct Parser {
  CLI::App app{kDescription, "cvhost"};
  CLI::App* check = nullptr;
  CLI::App* options = nullptr;
  CLI::App* import = nullptr;
  CLI::App* charsets = nullptr;
  CLI::App* help = nullptr;
  CLI::Option* lineEnds = nullptr;
  CLI::Option* raw = nullptr;
  CLI::Option* json = nullptr;
  CLI::Option* output = nullptr;
  std::string format = "text", positions = "bytes", lineEndsWord = "lf";
  ByteOrder charsetByteOrder = ByteOrder::kAny;
  std::string helpCommand;

  explicit Parser(Invocation& inv) {
    // "/path/file" is a file everywhere, never a Windows-style "/option" (set before the
    // commands, which take the setting over).
    app.allow_windows_style_options(false);
    app.require_subcommand(1, 1);
    app.set_version_flag("-V,--version", "cvhost " CV_VERSION, "Print the version and end.");
    app.footer(std::string("Run 'cvhost COMMAND --help' for the options of a command.\n\n") +
               kExitStatusText);
    app.formatter(std::make_shared<WrappingFormatter>());

    check = app.add_subcommand(
        "check",
        "Ask CanRead about each file; prints \"FILE: text\" or \"FILE: not text (REASON)\" "
        "per file, the reason saying which rule refused it: which control byte at which "
        "offset, which share of control bytes over which limit, PostScript with a bounding "
        "box, a DXF drawing, an empty file.");
    check->add_option("FILE", inv.files, "Files to ask about; - is standard input.")
        ->required()
        ->type_name("");
    AddModule(*check, inv);
    Flag(check->add_flag("--json", inv.json,
                         "One JSON object per file: {\"file\": ..., \"text\": true|false, "
                         "\"reason\": {\"rule\": ..., ...} or null, \"message\": ...}."));

    options = app.add_subcommand(
        "options",
        "Show the import options the reader offers for FILE: group and option names from the "
        "module's string table, the choices of each enumeration, initial values, the cvhost flag "
        "that sets each, and what the byte-order findings say.");
    options->add_option("FILE", inv.files, "The file; - is standard input.")
        ->required()
        ->type_name("");
    AddModule(*options, inv);
    Flag(options->add_flag("--json", inv.json, "Print the options as one JSON object."));

    import = app.add_subcommand(
        "import",
        "Import each FILE and write the results (see --format), one after the other in the "
        "order given, to standard output or -o FILE; with --output-dir, one file per input.");
    import->add_option("FILE", inv.files, "The files to import; - is standard input.")
        ->required()
        ->type_name("");
    AddModule(*import, inv);
    AddImportOptions(inv);
    import->footer(
        "A progress bar appears on standard error for imports of files larger than 8 MiB\n"
        "when standard error is a terminal that standard output is not (not with -j).\n\n" +
        std::string(kExitStatusesWhere));

    charsets = app.add_subcommand(
        "charsets",
        "List the character-set catalogue that --charset selects from: each name with its "
        "catalogue index, code page and writing script, and the other names it accepts.");
    Flag(charsets->add_flag("--json", inv.json, "One JSON object per character set."));

    help = app.add_subcommand(
        "help", "Show this text (also --help, -h); 'cvhost help COMMAND' shows a command's.");
    help->add_option("COMMAND", helpCommand, "The command whose options to show.")
        ->type_name("")
        ->check(CLI::IsMember({"check", "options", "import", "charsets", "help"}));
    for (CLI::App* command : {check, options, charsets, help})
      command->footer(kExitStatusesWhere);
  }

  void AddImportOptions(Invocation& inv) {
    PreferenceSettings& p = inv.preferences;
    const char* settings = "Import options (set on the offered preference list before Init)";
    Once(import->add_option(
             "--charset", p.charset,
             "Character set of text without a byte-order mark. Default: ANSI (Windows "
             "code page 1252). Any of the 47 names of the 46 character sets of the catalogue, "
             "or a usual name such as utf-8, utf-16le, utf-16be (which sets the platform that "
             "gives its byte order), cp1252, shift_jis, big5 or gbk, in any case; 'cvhost "
             "charsets' lists them with the converter of each. \"Unicode\", one of the values the "
             "offered list holds, matches no catalogue name and so selects entry 0 as ANSI "
             "does. auto: UTF-8 for a file whose text is well-formed UTF-8, else ANSI, said on "
             "standard error (a byte-order mark decides as always). Preference 1000."))
        ->type_name("NAME")
        ->transform(Charset(inv, charsetByteOrder))
        ->group(settings);
    Once(import->add_option("--platform", p.platform,
                            "Platform the file comes from: PC, Macintosh or MACTEL (any case). "
                            "Default: PC. Preference 2000."))
        ->type_name("P")
        ->transform(Platform())
        ->group(settings);
    Flag(import->add_flag("--remove-line-end-returns", p.removeLineEndReturns,
                          "A single return becomes a space. Default: off. Preference 5100."))
        ->group(settings);
    Flag(import->add_flag("--remove-paragraph-returns", p.removeParagraphReturns,
                          "Two or more returns become one. Default: off. Preference 5200."))
        ->group(settings);
    Flag(import->add_flag("--no-typographers-quotes", p.noTypographersQuotes,
                          "Turn typographer's quotes off. Default: on. Preference 5300."))
        ->group(settings);
    Once(import->add_option("--spaces-to-tab", p.spacesToTab,
                            "Replace each run of N or more spaces by a tab (N at least 1). "
                            "Default: off; when on, the reader's count is 3. "
                            "Preferences 6100 and 6200."))
        ->type_name("N")
        ->check(WholeNumber(1, "1 or more"))
        ->group(settings);
    Once(import->add_option("--dictionary", p.dictionary,
                            "Dictionary-language option N (0 or more; 0 to 57 name languages). "
                            "Default: the reader's. Preference 3000."))
        ->type_name("N")
        ->check(WholeNumber(0, "0 or more"))
        ->group(settings);
    Flag(import->add_flag("--no-options", inv.noOptions,
                          "Call Init with no preference list at all (cannot be combined with "
                          "the import options)."))
        ->group(settings);
    Once(import->add_option("--positions", positions,
                            "bytes or units: units calls SetPositionsInBytes(false) after Init, "
                            "so that positions in UTF-16 text count 16-bit units. Default: "
                            "bytes."))
        ->type_name("WHAT")
        ->check(OneOf<bool>({{"bytes", false}, {"units", true}}, inv.positionsInUnits));
    Flag(import->add_flag("--force", inv.force,
                          "Import even when CanRead says the file is not text."));
    Flag(import->add_flag("--strict", inv.strict,
                          "Fail (status 5) when the input holds ill-formed text (UTF-8 or "
                          "UTF-16 that is not well formed, bytes a single-byte code page does "
                          "not define), which the text output writes as U+FFFD; -o and "
                          "--output-dir then keep no file."));

    const char* outputGroup = "Output";
    Once(import->add_option(
             "--format", format,
             "text: the imported text as UTF-8, decoded from each child story's bytes by its "
             "run's encoding and code page. trace: JSON Lines, one event per line, exactly what "
             "the host saw (canRead, getPublication, element, beginChunk, endChunk, end). "
             "summary: a short report (file, size, CanRead's answer, encoding, options in "
             "force, stories, bytes, time, throughput). Default: text."))
        ->type_name("FORMAT")
        ->check(OneOf<OutputFormat>({{"text", OutputFormat::kText},
                                     {"trace", OutputFormat::kTrace},
                                     {"summary", OutputFormat::kSummary}},
                                    inv.format))
        ->group(outputGroup);
    json = Flag(import->add_flag("--json", inv.json,
                                 "With --format summary: the summary as one JSON object."))
               ->group(outputGroup);
    lineEnds = Once(import->add_option("--line-ends", lineEndsWord,
                                       "lf, cr or crlf: how the stored returns are written in "
                                       "text output. Default: lf."))
                   ->type_name("E")
                   ->check(OneOf<LineEnds>(
                       {{"lf", LineEnds::kLf}, {"cr", LineEnds::kCr}, {"crlf", LineEnds::kCrLf}},
                       inv.lineEnds))
                   ->group(outputGroup);
    raw = Flag(import->add_flag("--raw", inv.raw,
                                "Write the stored bytes unchanged, without decoding (text output "
                                "only; for code pages without a converter)."))
              ->group(outputGroup);
    output =
        Once(import->add_option(
                 "-o,--output", inv.outputPath,
                 "Write the output to FILE; - is standard output (the default). A regular file is "
                 "written only if you may write it, and replaced atomically at the end keeping its "
                 "permissions and owner (or, where it cannot be replaced, written in place at the "
                 "end); a failed or interrupted import leaves it as it was. A symbolic link is "
                 "followed and its target written; /dev/fd/N, a device, a pipe or standard output "
                 "itself is written as it is. The input itself is refused. With several inputs "
                 "FILE gets all of them, and only when every one was imported."))
            ->type_name("FILE")
            ->check(CLI::Validator(
                [](std::string& text) {
                  return text.empty() ? "needs a file name" : std::string();
                },
                ""))
            ->group(outputGroup);
    Once(import->add_option(
             "--output-dir", inv.outputDir,
             "Write one file per input into the directory DIR, named as the input (for --format "
             "trace with .trace.jsonl added, for summary .summary or, with --json, "
             ".summary.json), each written as -o writes its file. Not with -o or standard "
             "input."))
        ->type_name("DIR")
        ->check(CLI::Validator(
            [](std::string& text) { return text.empty() ? "needs a directory" : std::string(); },
            ""))
        ->group(outputGroup);
    Flag(import->add_flag("-i,--in-place", inv.inPlace,
                          "Convert each FILE in place: its text replaces it, written as -o "
                          "writes a file (keeping its permissions, owner and group where you "
                          "may), and only when its import succeeds. Regular files only; not "
                          "with -o, --output-dir or standard input, and --format text only."))
        ->group(outputGroup);
    Once(import->add_option(
             "-j,--jobs", inv.jobs,
             "Run N imports at once, each in a process of its own (the reader imports one file "
             "at a time in a process); the outputs still come in the order given. Default: 1."))
        ->type_name("N")
        ->check(WholeNumber(1, "1 or more"))
        ->group(outputGroup);
  }
};

bool HasPreferenceSettings(const PreferenceSettings& p) {
  return p.charset || p.charsetAuto || p.platform || p.removeLineEndReturns ||
         p.removeParagraphReturns || p.noTypographersQuotes || p.spacesToTab || p.dictionary;
}

[[noreturn]] void Usage(const std::string& message, const std::string& command) {
  std::string help = command.empty() ? "cvhost --help" : "cvhost " + command + " --help";
  throw ToolError(kExitUsage, message + "\nTry '" + help + "' for more information.");
}

std::string ActiveCommand(Parser& parser) {
  for (CLI::App* command : parser.app.get_subcommands())
    return command->get_name();
  return std::string();
}

// CLI11's message, with the option that belongs to another command named as such, and the
// usual cases said in this tool's words.
std::string UsageMessage(Parser& parser, const CLI::ParseError& error, const std::string& active,
                         const std::string& firstWord) {
  std::string message = error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    if (active.empty()) {
      return firstWord.empty() ? "no command given" : "unknown command '" + firstWord + "'";
    }
    if (active == "check") return "check needs at least one file";
    if (active == "import") return "import needs at least one file";
    if (message.rfind("FILE", 0) == 0) return active + " needs exactly one file";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    std::size_t colon = message.find(": At Most 1 required");
    if (colon != std::string::npos) {
      return message.substr(0, colon) + " may be given only once";
    }
    std::size_t given = message.find(" was given a disallowed flag override");
    if (given != std::string::npos) {
      return "option '--" + message.substr(0, given) + "' takes no value";
    }
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !active.empty()) {
    for (const std::string& word : parser.app.get_subcommand(active)->remaining()) {
      if (word.size() < 2 || word[0] != '-') continue;
      std::string name = word.substr(0, word.find('='));
      for (CLI::App* other : {parser.check, parser.options, parser.import, parser.charsets}) {
        if (other->get_name() != active && other->get_option_no_throw(name) != nullptr) {
          return "option '" + name + "' does not apply to '" + active + "'";
        }
      }
      return "unknown option '" + name + "'";
    }
  }
  return message;
}

}  // namespace

Invocation ParseCommandLine(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  const std::string firstWord = MoveCommandToFront(words);
  Invocation inv;
  Parser parser(inv);
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  try {
    parser.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    inv.command = Command::kHelp;
    inv.text = parser.app.help();
    return inv;
  } catch (const CLI::CallForAllHelp&) {
    inv.command = Command::kHelp;
    inv.text = parser.app.help();
    return inv;
  } catch (const CLI::CallForVersion&) {
    inv.command = Command::kVersion;
    inv.text = "cvhost " CV_VERSION "\n";
    return inv;
  } catch (const CLI::ParseError& error) {
    std::string active = ActiveCommand(parser);
    Usage(UsageMessage(parser, error, active, firstWord), active);
  }

  std::string command = ActiveCommand(parser);
  if (command == "help") {
    inv.command = Command::kHelp;
    inv.text = HelpText(parser.helpCommand == "help" ? std::string() : parser.helpCommand);
    return inv;
  }
  if (command == "check") inv.command = Command::kCheck;
  if (command == "options") inv.command = Command::kOptions;
  if (command == "charsets") inv.command = Command::kCharsets;
  if (command == "import") inv.command = Command::kImport;
  if (inv.preferences.charset == "auto") {
    inv.preferences.charset.reset();
    inv.preferences.charsetAuto = true;
  }

  if (inv.command == Command::kOptions && inv.files.size() != 1) {
    Usage(command + " needs exactly one file", command);
  }
  if (inv.command == Command::kImport) {
    if (inv.noOptions && HasPreferenceSettings(inv.preferences)) {
      Usage("--no-options gives Init no preference list, so no import option can be set", command);
    }
    // The module reads UTF-16 big-endian on platform Macintosh only, little-endian on the
    // others.
    std::optional<std::string>& platform = inv.preferences.platform;
    if (parser.charsetByteOrder != ByteOrder::kAny) {
      const bool big = parser.charsetByteOrder == ByteOrder::kBigEndian;
      if (platform && (*platform == "Macintosh") != big) {
        Usage(std::string("--charset ") + (big ? "utf-16be" : "utf-16le") + " reads " +
                  (big ? "big-endian, which the reader does on platform Macintosh only"
                       : "little-endian, which the reader does on platforms PC and MACTEL") +
                  "; --platform " + *platform + " contradicts it",
              command);
      }
      if (!platform) platform = big ? "Macintosh" : "PC";
    }
    const bool lineEndsGiven = parser.lineEnds->count() > 0;
    if (inv.format != OutputFormat::kText && (inv.raw || lineEndsGiven)) {
      Usage("--raw and --line-ends apply only to --format text", command);
    }
    if (inv.raw && lineEndsGiven) {
      Usage("--raw writes the stored bytes unchanged, so it cannot take --line-ends", command);
    }
    if (inv.json && inv.format != OutputFormat::kSummary) {
      Usage("--json applies only to --format summary (a trace is JSON already)", command);
    }
    if (inv.inPlace) {
      if (parser.output->count() > 0 || !inv.outputDir.empty()) {
        Usage(
            "--in-place writes each input itself, so it cannot be combined with -o or "
            "--output-dir",
            command);
      }
      if (inv.format != OutputFormat::kText) {
        Usage("--in-place writes the text of each input over it: --format text only", command);
      }
      for (const std::string& file : inv.files) {
        if (file == kStandardStream) Usage("standard input cannot be converted in place", command);
      }
    }
    if (!inv.outputDir.empty()) {
      if (parser.output->count() > 0) Usage("--output-dir and -o cannot be combined", command);
      std::vector<std::string> names;
      for (const std::string& file : inv.files) {
        if (file == kStandardStream) {
          Usage("standard input has no name to write under --output-dir", command);
        }
        names.push_back(OutputNameFor(file, inv.format, inv.json));
      }
      std::vector<std::string> sorted = names;
      std::sort(sorted.begin(), sorted.end());
      auto same = std::adjacent_find(sorted.begin(), sorted.end());
      if (same != sorted.end()) {
        Usage("two inputs would both be written to " + inv.outputDir + "/" + *same, command);
      }
    }
  }
  return inv;
}

std::string HelpText(const std::string& command) {
  Invocation inv;
  Parser parser(inv);
  if (command.empty()) return parser.app.help();
  return parser.app.get_subcommand(command)->help("cvhost");
}

std::string OutputNameFor(const std::string& input, OutputFormat format, bool json) {
#ifdef _WIN32
  constexpr const char* kSeparators = "/\\";
#else
  constexpr const char* kSeparators = "/";
#endif
  std::string name = input;
  while (name.size() > 1 && std::strchr(kSeparators, name.back()) != nullptr)
    name.pop_back();
  const std::size_t slash = name.find_last_of(kSeparators);
  if (slash != std::string::npos) name.erase(0, slash + 1);
  switch (format) {
    case OutputFormat::kText:
      break;
    case OutputFormat::kTrace:
      name += ".trace.jsonl";
      break;
    case OutputFormat::kSummary:
      name += json ? ".summary.json" : ".summary";
      break;
  }
  return name;
}

const char* FlagForPreference(unsigned id) {
  switch (id) {
    case 1000:
      return "--charset";
    case 2000:
      return "--platform";
    case 3000:
      return "--dictionary";
    case 5100:
      return "--remove-line-end-returns";
    case 5200:
      return "--remove-paragraph-returns";
    case 5300:
      return "--no-typographers-quotes";
    case 6100:
    case 6200:
      return "--spaces-to-tab";
    default:
      return nullptr;
  }
}

}  // namespace cvhost
