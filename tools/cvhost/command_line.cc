/*
 * Turns the words of the command line into an Invocation, or throws a ToolError with a usage
 * message. The command word is first moved to the front, then a Parser built from the option table
 * lets CLI11 match the words and check each value. CLI11 stores values in the Parser and file
 * names directly in the Invocation; TakeOptions then copies over what was really given. Rules that
 * span several options are checked last, as they need the complete set. The help text comes from
 * the same Parser, so help and parsing cannot list different options.
 */
#include "tools/cvhost/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/option_table.h"

namespace cvhost {
namespace {

constexpr const char* kDescription =
    "Loads a reader module as the framework does, drives it through the stand-in framework and "
    "shows what the reader hands over.";

// This text is written by hand, not built from the constants of exit_status.h, so a status that
// changes there has to be changed here too.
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

// The CV_ macros have to expand to string literals, since they are joined with the text around
// them at compile time. OptionHelp adds this to the help of the module option alone.
constexpr const char* kModuleDefault =
    "Default: the environment variable CVHOST_MODULE, else plaintext.cvrd beside the cvhost "
    "executable, else the installed one in " CV_MODULE_DIR_FROM_BIN
    "/ from there, else in " CV_INSTALLED_MODULE_DIR "/.";

bool IsCommand(std::string_view word) {
  for (const CommandName& command : kCommandNames) {
    if (word == command.name) return true;
  }
  return false;
}

// An option of any command that takes its value from the next word, for finding the command
// among the words.
bool TakesNextWord(std::string_view word) {
  // Only the exact flag matches. "--format" takes the next word, while "--format=trace" carries
  // its value itself and must not swallow the word after it.
  for (const OptionRow& row : kOptionTable) {
    if (row.kind != OptionKind::kSwitch &&
        (word == row.flag || (row.shortFlag[0] != '\0' && word == row.shortFlag))) {
      return true;
    }
  }
  return false;
}

// Options may come before the command ("cvhost --format trace import f"): the command word is
// moved to the front, where CLI11 expects it. Returns the first word that is neither an option
// nor its value (the command, or what stands in its place).
std::string MoveCommandToFront(std::vector<std::string>& words) {
  // For "--format trace import f", the flag skips "trace", "import" is found at index 2, and the
  // words become "import --format trace f". Skipping values also keeps an output file that is
  // named like a command from being taken for the command.
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string word = words[i];
    // After "--" the words are operands, so the search for a command ends and the words stay as
    // they are.
    if (word == "--") return std::string();
    if (TakesNextWord(word)) {
      ++i;
      continue;
    }
    // A lone "-" is standard input, not an option, hence the test of the length.
    if (word.size() > 1 && word[0] == '-') continue;
    if (IsCommand(word) && i != 0) {
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
      words.insert(words.begin(), word);
    }
    // A word that is no command is returned too and stays where it was; UsageMessage needs it to
    // tell an unknown command from none at all.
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

// The row's own check of a value, as cvhost.exe makes it too.
CLI::Validator RowCheck(const OptionRow& row) {
  // A CLI11 validator accepts a value by returning an empty string, and any other text is the
  // error. The lambda holds a reference to the row, so pass only rows that outlive the parser, as
  // those of kOptionTable do.
  return CLI::Validator([&row](std::string& text) { return CheckOptionValue(row, text); }, "");
}

// The search resumes where the replacement begins, not after it, so `to` must not contain `from`,
// and `from` must not be empty; either would loop forever. The callers replace @ markers with
// numbers.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
    text.replace(at, from.size(), to);
  return text;
}

// The row's help line with its default and the preferences it sets.
std::string OptionHelp(const OptionRow& row) {
  std::string help = Replaced(row.help, "@NAMES@", std::to_string(plaintext::kCatalogueNameCount));
  help = Replaced(help, "@SETS@", std::to_string(plaintext::kCharacterSetCount));
  if (row.id == OptionId::kModule) help += std::string(" ") + kModuleDefault;
  if (row.defaultText[0] != '\0') help += std::string(" Default: ") + row.defaultText + ".";
  // Gathers the distinct preference ids in table order: a row whose targets set the same
  // preference to different values names it once. Targets of kNone are left out, and a row with
  // more than two ids gets no sentence, as only one and two are worded below.
  std::vector<unsigned> ids;
  for (const PreferenceTarget& target : row.sets) {
    if (target.value != PreferenceValue::kNone &&
        std::find(ids.begin(), ids.end(), target.id) == ids.end()) {
      ids.push_back(target.id);
    }
  }
  if (ids.size() == 1) help += " Preference " + std::to_string(ids[0]) + ".";
  if (ids.size() == 2) {
    help += " Preferences " + std::to_string(ids[0]) + " and " + std::to_string(ids[1]) + ".";
  }
  return help;
}

constexpr int kHelpWidth = 80;
constexpr int kNameColumn = 30;

// `text` broken into lines of at most `width` columns at spaces; its own line breaks stay.
std::string Wrap(const std::string& text, int width) {
  // Works on the output: each space is remembered by its place in `out` and turned into a line
  // break once the line grows past `width`. With width 10, "aaaa bbbb cccc" reaches 11 columns at
  // the first c, so the space at index 9 becomes the break. A word longer than the width stays
  // whole until the next space. Columns are counted in bytes, which suits ASCII text.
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
    // Recorded before the width is tested, so that a space just past a full line is itself the
    // break and the line keeps all its `width` columns.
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
  // Commands in the general help do not pass through make_option_desc, so their descriptions need
  // wrapping here, to the same 50 columns beside the names.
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

// Holds the CLI11 application together with the variables its options write to. CLI11 keeps
// references to `values`, `switches`, `helpCommand` and the Invocation's `files`, so a Parser must
// not be copied or moved once built, and the Invocation has to outlive the parse. The command
// pointers belong to `app`.
struct Parser {
  CLI::App app{kDescription, "cvhost"};
  CLI::App* check = nullptr;
  CLI::App* options = nullptr;
  CLI::App* import = nullptr;
  CLI::App* charsets = nullptr;
  CLI::App* help = nullptr;
  // The options of each row (one for each command that takes it) and their values.
  std::array<std::vector<CLI::Option*>, kOptionCount> defined;
  // Indexed by OptionId. Commands that share a row share its slot, which works because exactly one
  // command is accepted on a command line.
  std::array<std::string, kOptionCount> values;
  std::array<bool, kOptionCount> switches{};
  std::string helpCommand;

  explicit Parser(Invocation& inv) {
    // "/path/file" is a file everywhere, never a Windows-style "/option" (set before the
    // commands, which take the setting over).
    app.allow_windows_style_options(false);
    // Exactly one command: with none, CLI11 raises the RequiredError that UsageMessage rewords.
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

    options = app.add_subcommand(
        "options",
        "Show the import options the reader offers for FILE: group and option names from the "
        "module's string table, the choices of each enumeration, initial values, the cvhost flag "
        "that sets each, and what the byte-order findings say.");
    options->add_option("FILE", inv.files, "The file; - is standard input.")
        ->required()
        ->type_name("");

    import = app.add_subcommand(
        "import",
        "Import each FILE and write the results (see --format), one after the other in the "
        "order given, to standard output or -o FILE; with --output-dir, one file per input.");
    import->add_option("FILE", inv.files, "The files to import; - is standard input.")
        ->required()
        ->type_name("");
    import->footer(
        "A progress bar appears on standard error for imports of files larger than 8 MiB\n"
        "when standard error is a terminal that standard output is not (not with -j or -q).\n\n" +
        std::string(kExitStatusesWhere));

    charsets = app.add_subcommand(
        "charsets",
        "List the character-set catalogue that --charset selects from: each name with its "
        "catalogue index, code page and writing script, and the other names it accepts.");

    // A row's `commands` is a set of bits, one for each command that takes the option. A new row
    // therefore appears in the parser and in the help of its commands without any change here; its
    // effect still needs a case in TakeOptions.
    for (const OptionRow& row : kOptionTable) {
      for (CLI::App* command : {check, options, import, charsets}) {
        if ((row.commands & BitOf(command)) != 0) AddOption(*command, row);
      }
    }

    help = app.add_subcommand(
        "help", "Show this text (also --help, -h); 'cvhost help COMMAND' shows a command's.");
    std::vector<std::string> names;
    for (const CommandName& command : kCommandNames)
      names.push_back(command.name);
    help->add_option("COMMAND", helpCommand, "The command whose options to show.")
        ->type_name("")
        ->check(CLI::IsMember(names));
    // The import command has set its own footer above, which already ends with the same pointer to
    // the exit statuses.
    for (CLI::App* command : {check, options, import, charsets, help}) {
      if (command != import) command->footer(kExitStatusesWhere);
      // "cvhost import -V" prints the version too, as the manual page says.
      command->set_version_flag("-V,--version", "cvhost " CV_VERSION, "Print the version and end.");
    }
  }

  static unsigned BitOf(const CLI::App* command) {
    for (const CommandName& name : kCommandNames) {
      if (command->get_name() == name.name) return name.bit;
    }
    return 0;
  }

  // Adds the row to one command and records the CLI11 option under the row's id, where Given finds
  // it. CLI11 takes both spellings in one string, separated by a comma, as in "-V,--version".
  void AddOption(CLI::App& command, const OptionRow& row) {
    const std::size_t i = static_cast<std::size_t>(row.id);
    const std::string name = row.shortFlag[0] == '\0' ? std::string(row.flag)
                                                      : std::string(row.shortFlag) + "," + row.flag;
    CLI::Option* option = nullptr;
    if (row.kind == OptionKind::kSwitch) {
      option = Flag(command.add_flag(name, switches[i], OptionHelp(row)));
    } else {
      option = Once(command.add_option(name, values[i], OptionHelp(row)))
                   ->type_name(row.valueName)
                   ->check(RowCheck(row));
    }
    if (row.group[0] != '\0') option->group(row.group);
    defined[i].push_back(option);
  }

  // The value given for `row`, or none (a switch given: empty).
  std::optional<std::string> Given(const OptionRow& row) const {
    // Asks the option of each command that has the row, of which only the active command's can
    // have been counted. A switch yields an empty string, so callers test whether there is a
    // value, not whether it is empty.
    const std::size_t i = static_cast<std::size_t>(row.id);
    for (const CLI::Option* option : defined[i]) {
      if (option->count() > 0) return row.kind == OptionKind::kSwitch ? std::string() : values[i];
    }
    return std::nullopt;
  }
};

// The words of --format and --line-ends in the order the table gives them.
constexpr OutputFormat kFormats[] = {OutputFormat::kText, OutputFormat::kTrace,
                                     OutputFormat::kSummary};
constexpr LineEnds kLineEnds[] = {LineEnds::kLf, LineEnds::kCr, LineEnds::kCrLf};
// The assertions compare only the number of words. The order is not checked, so words reordered in
// the table have to be reordered in these arrays as well.
static_assert(WordCount(Row(OptionId::kFormat).words) == std::size(kFormats));
static_assert(WordCount(Row(OptionId::kLineEnds).words) == std::size(kLineEnds));

// What the options given say, into `inv`.
void TakeOptions(const Parser& parser, Invocation& inv) {
  // Rows that were not given are skipped, so the Invocation keeps its initial values for them.
  // RowCheck has already passed each value during the parse, which the conversions below rely on.
  for (const OptionRow& row : kOptionTable) {
    const std::optional<std::string> given = parser.Given(row);
    if (!given) continue;
    const std::string& value = *given;
    switch (row.id) {
      case OptionId::kModule:
        inv.modulePath = value;
        break;
      case OptionId::kCheckJson:
      case OptionId::kOptionsJson:
      case OptionId::kCharsetsJson:
      case OptionId::kImportJson:
        inv.json = true;
        break;
      case OptionId::kCharset:
      case OptionId::kPlatform:
      case OptionId::kRemoveLineEndReturns:
      case OptionId::kRemoveParagraphReturns:
      case OptionId::kNoTypographersQuotes:
      case OptionId::kSpacesToTab:
      case OptionId::kDictionary:
        // These are only collected here; whether they fit together is asked of Complete, once all
        // rows have been taken.
        inv.preferences.Take(row, value);
        break;
      case OptionId::kNoOptions:
        inv.noOptions = true;
        break;
      case OptionId::kPositions:
        // True for the second word of the row, as WordIndex counts from 0.
        inv.positionsInUnits = WordIndex(row, value) == 1;
        break;
      case OptionId::kForce:
        inv.force = true;
        break;
      case OptionId::kStrict:
        inv.strict = true;
        break;
      case OptionId::kQuiet:
        inv.quiet = true;
        break;
      case OptionId::kFormat:
        inv.format = kFormats[WordIndex(row, value)];
        break;
      case OptionId::kLineEnds:
        inv.lineEnds = kLineEnds[WordIndex(row, value)];
        break;
      case OptionId::kRaw:
        inv.raw = true;
        break;
      case OptionId::kOutput:
        inv.outputPath = value;
        break;
      case OptionId::kOutputDir:
        inv.outputDir = value;
        break;
      case OptionId::kInPlace:
        inv.inPlace = true;
        break;
      case OptionId::kJobs:
        std::from_chars(value.data(), value.data() + value.size(), inv.jobs);
        break;
      case OptionId::kCount:
        break;
    }
  }
}

// An empty `command` points the user to the general help, otherwise to that command's own.
[[noreturn]] void Usage(const std::string& message, const std::string& command) {
  std::string help = command.empty() ? "cvhost --help" : "cvhost " + command + " --help";
  throw ToolError(kExitUsage, message + "\nTry '" + help + "' for more information.");
}

// Gives the command CLI11 got as far as recognising, also after a failed parse, or an empty string
// when it had not met one.
std::string ActiveCommand(Parser& parser) {
  for (CLI::App* command : parser.app.get_subcommands())
    return command->get_name();
  return std::string();
}

// CLI11's message, with the option that belongs to another command named as such, and the
// usual cases said in this tool's words.
std::string UsageMessage(Parser& parser, const CLI::ParseError& error, const std::string& active,
                         const std::string& firstWord) {
  // The cases below recognise CLI11's errors by type and partly by their wording, so a CLI11
  // update can change what matches. Whatever is not recognised falls through to CLI11's own
  // message at the end.
  std::string message = error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    if (active.empty()) {
      // No active command means that the required command is what is missing; `firstWord` then
      // tells "cvhost" alone from "cvhost foo".
      return firstWord.empty() ? "no command given" : "unknown command '" + firstWord + "'";
    }
    if (active == "check") return "check needs at least one file";
    if (active == "import") return "import needs at least one file";
    if (message.rfind("FILE", 0) == 0) return active + " needs exactly one file";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // The text before the colon is the option's name, so "--format: At Most 1 required ..."
    // becomes "--format may be given only once". This is the error that the Throw policy of Once
    // leads to.
    std::size_t colon = message.find(": At Most 1 required");
    if (colon != std::string::npos) {
      return message.substr(0, colon) + " may be given only once";
    }
    // Here CLI11 gives the name without its hyphens, so they are put back: "force was given ..."
    // becomes "option '--force' takes no value".
    std::size_t given = message.find(" was given a disallowed flag override");
    if (given != std::string::npos) {
      return "option '--" + message.substr(0, given) + "' takes no value";
    }
  }
  // The first leftover word that looks like an option decides the message. Its "=value" is cut off
  // before the lookup, so "--raw=x" is looked up as "--raw". An option counts as unknown only
  // after the other commands have been searched as well. Leftovers that are plain words keep
  // CLI11's message.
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
  // This has to come before the parse, as it changes `words`; the returned word serves only the
  // error message.
  const std::string firstWord = MoveCommandToFront(words);
  Invocation inv;
  Parser parser(inv);
  // CLI11's parse of a vector takes the words from its back, so they have to be handed over in
  // reverse order.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  try {
    // Requests for help and the version arrive as exceptions derived from ParseError, so their
    // handlers must stand before the general one, or "--help" would end as a usage error.
    parser.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    inv.command = Command::kHelp;
    // CLI11 hands this call on to the command it has met, so "cvhost import --help" shows the
    // import's options and "cvhost --help" the general text.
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
    // "cvhost help" and "cvhost help help" both show the general text. Other names have been
    // checked against kCommandNames during the parse, so HelpText finds them.
    inv.text = HelpText(parser.helpCommand == "help" ? std::string() : parser.helpCommand);
    return inv;
  }
  if (command == "check") inv.command = Command::kCheck;
  if (command == "options") inv.command = Command::kOptions;
  if (command == "charsets") inv.command = Command::kCharsets;
  if (command == "import") inv.command = Command::kImport;
  TakeOptions(parser, inv);

  // FILE is bound to a list, so CLI11 only ensures that there is at least one; a second file is
  // refused here.
  if (inv.command == Command::kOptions && inv.files.size() != 1) {
    Usage(command + " needs exactly one file", command);
  }
  if (inv.command == Command::kImport) {
    const std::string refusal = inv.preferences.Complete(inv.noOptions);
    if (!refusal.empty()) Usage(refusal, command);
    // Taken from the parser because `inv.lineEnds` holds a value either way and cannot show
    // whether the option was given.
    const bool lineEndsGiven = parser.Given(Row(OptionId::kLineEnds)).has_value();
    if (inv.format != OutputFormat::kText && (inv.raw || lineEndsGiven)) {
      Usage("--raw and --line-ends apply only to --format text", command);
    }
    // Reached only with the text format, since the check above has refused --raw with any other.
    if (inv.raw && lineEndsGiven) {
      Usage("--raw writes the stored bytes unchanged, so it cannot take --line-ends", command);
    }
    if (inv.json && inv.format != OutputFormat::kSummary) {
      Usage("--json applies only to --format summary (a trace is JSON already)", command);
    }
    if (inv.inPlace) {
      if (parser.Given(Row(OptionId::kOutput)) || !inv.outputDir.empty()) {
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
    // Inputs lose their directories under --output-dir, so "a/x.txt" and "b/x.txt" would both
    // become "x.txt" and one result would replace the other. Such a pair is refused before
    // anything is imported, and so is the same file given twice.
    if (!inv.outputDir.empty()) {
      if (parser.Given(Row(OptionId::kOutput)))
        Usage("--output-dir and -o cannot be combined", command);
      std::vector<std::string> names;
      for (const std::string& file : inv.files) {
        if (file == kStandardStream) {
          Usage("standard input has no name to write under --output-dir", command);
        }
        names.push_back(OutputNameFor(file, inv.format, inv.json));
      }
      std::vector<std::string> sorted = names;
      // Sorting puts equal names side by side, which is all that adjacent_find can see.
      std::sort(sorted.begin(), sorted.end());
      auto same = std::adjacent_find(sorted.begin(), sorted.end());
      if (same != sorted.end()) {
        Usage("two inputs would both be written to " + inv.outputDir + "/" + *same, command);
      }
    }
  }
  return inv;
}

// Builds a Parser of its own that parses nothing, with an Invocation that is needed only for the
// file list to bind to. `command` must be empty or an existing command, as CLI11's get_subcommand
// throws for any other name. The argument "cvhost" puts the program's name before the command in
// the usage line.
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
  // Trailing separators go first, or "dir/" would leave an empty name; it gives "dir". The length
  // test keeps a lone "/" from being stripped in this loop.
  while (name.size() > 1 && std::strchr(kSeparators, name.back()) != nullptr)
    name.pop_back();
  const std::size_t slash = name.find_last_of(kSeparators);
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // The suffix is added to the whole name, extension included: "docs/a.txt" gives
  // "a.txt.trace.jsonl" as a trace and "a.txt.summary" as a plain summary. Inputs that differ only
  // in their extension thus keep separate outputs. Text keeps the input's own name.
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

}  // namespace cvhost
