// cvhost.exe of the Microsoft C++ ABI build: `cvhost import FILE --format trace [options]` with
// the options of cvhost's option table (tools/cvhost/option_table.h) that this build takes:
// every import option, --module PATH, -o/--output PATH and -q/--quiet. Their values are checked
// by the same code as cvhost's (tools/cvhost/option_values.h), the character set is chosen for
// the file as cvhost chooses it, and the module is driven as cvhost does: the same trace, with
// the same exit statuses.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "host/element.h"
#include "host/preferences.h"
#include "host/reader.h"
#include "hostside/element_reading.h"
#include "hostside/import_loop.h"
#include "hostside/recognition_explainer.h"
#include "hostside/trace_writer.h"
#include "tools/cvhost/charset_choice.h"
#include "tools/cvhost/command_line.h"
#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/file_identity.h"
#include "tools/cvhost/input_file.h"
#include "tools/cvhost/option_table.h"
#include "tools/cvhost/option_values.h"
#include "tools/cvhost/preference_settings.h"
#include "tools/cvhost/reader_module.h"
#include "tools/cvhost/standard_streams.h"

namespace {

using cvhost::ExitStatus;
using cvhost::ToolError;

const char kUsage[] =
    "usage: cvhost import FILE --format trace [--module PATH] [-o PATH] [--force] [-q]\n"
    "         [--no-options] [--charset NAME] [--platform PC|Macintosh|MACTEL]\n"
    "         [--remove-line-end-returns] [--remove-paragraph-returns]\n"
    "         [--no-typographers-quotes] [--spaces-to-tab N] [--dictionary N]\n"
    "         [--positions bytes|units]\n"
    "This build writes the trace format only.\n";

// It never returns, so callers go on without an else; Parse, for one, dereferences the row
// straight after its null check. The status it carries makes main print kUsage after the message.
[[noreturn]] void Usage(const std::string& message) {
  throw ToolError(cvhost::kExitUsage, message);
}

// What Parse hands to Import. An empty outputPath means standard output, and an empty file means
// that none was given, which Parse refuses before it returns.
struct Request {
  std::string file;
  std::string modulePath;
  std::string outputPath;
  bool force = false;
  bool noOptions = false;
  bool positionsInUnits = false;
  bool quiet = false;
  cvhost::PreferenceSettings preferences;
};

using cvhost::OptionId;
using cvhost::OptionKind;
using cvhost::OptionRow;

// The option of any command that `word` names, for telling an option of another command from
// an unknown one.
const OptionRow* AnyCommandsOption(const std::string& word) {
  for (const cvhost::CommandName& command : cvhost::kCommandNames) {
    if (const OptionRow* row = cvhost::FindOption(word, command.bit)) return row;
  }
  return nullptr;
}

// Takes the value of an option of the table, as cvhost's command line does.
void Take(Request& request, const OptionRow& row, const std::string& value) {
  switch (row.id) {
    case OptionId::kModule:
      request.modulePath = value;
      break;
    case OptionId::kOutput:
      // The standard-stream word is stored as an empty path, the same as no -o at all, because
      // Import and Output test only for empty.
      request.outputPath = value == cvhost::kStandardStream ? std::string() : value;
      break;
    case OptionId::kFormat:
      // Only checked, not stored. Parse finds out from its given array whether the option
      // appeared.
      if (value != "trace") Usage("this build writes --format trace only");
      break;
    case OptionId::kForce:
      request.force = true;
      break;
    case OptionId::kNoOptions:
      request.noOptions = true;
      break;
    case OptionId::kQuiet:
      request.quiet = true;
      break;
    case OptionId::kPositions:
      request.positionsInUnits = cvhost::WordIndex(row, value) == 1;
      break;
    default:
      // Options without a case above belong to the preferences. Parse has already run
      // CheckOptionValue on any that carry a value.
      request.preferences.Take(row, value);
      break;
  }
}

// Reads the words from left to right, splitting each option from an attached value, looking it up,
// checking the value and passing it to Take. What depends on the whole command line is checked
// after the loop.
Request Parse(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "import") != 0) Usage("the command must be import");
  Request request;
  // Indexed by OptionId, so every id must stay below kOptionCount.
  bool given[cvhost::kOptionCount] = {};
  bool filesOnly = false;
  for (int i = 2; i < argc; ++i) {
    std::string word = argv[i];
    if (!filesOnly && word == "--") {
      filesOnly = true;
      continue;
    }
    // A lone "-" is shorter than two characters and so counts as a file name, as does any word
    // after "--".
    if (filesOnly || word.size() < 2 || word[0] != '-') {
      if (!request.file.empty()) Usage("this build imports one file");
      request.file = word;
      continue;
    }
    std::optional<std::string> attached;
    const std::size_t equals = word.find('=');
    // "--charset=utf-8" becomes the word "--charset" and the attached value "utf-8". Only the
    // first equals sign splits, so a value may contain others.
    if (word.rfind("--", 0) == 0 && equals != std::string::npos) {
      attached = word.substr(equals + 1);
      word.erase(equals);
    } else if (word[1] != '-' && word.size() > 2) {
      // "-ofile", as CLI11 reads a short option with its value.
      attached = word.substr(2);
      word.erase(2);
    }
    const OptionRow* row = cvhost::FindOption(word, cvhost::kImportCommand);
    if (row == nullptr) {
      // Reached only when import has no such option; the wider search just picks the more helpful
      // of two messages.
      if (AnyCommandsOption(word) != nullptr) {
        Usage("option '" + word + "' does not apply to 'import'");
      }
      Usage("unknown option '" + word + "'");
    }
    if (!row->traceBuild) Usage("option '" + word + "' is not in this build, which writes traces");
    // A reference into the array, so setting it below records the option. It is keyed by id rather
    // than by spelling: two spellings that find the same row count as a repeat.
    bool& once = given[static_cast<std::size_t>(row->id)];
    if (once) Usage(std::string(row->flag) + " may be given only once");
    once = true;
    std::string value;
    if (row->kind == OptionKind::kSwitch) {
      // Tests whether a value was attached, not what it holds, so "--force=" is refused although
      // its value is empty.
      if (attached) Usage("option '" + word + "' takes no value");
    } else {
      if (!attached && i + 1 >= argc) Usage(std::string(row->flag) + " needs a value");
      // The increment consumes the next word, so the loop does not read it again as an option or a
      // file. It is taken even when it begins with a dash: "-o --force" names an output called
      // "--force".
      value = attached ? *attached : std::string(argv[++i]);
      const std::string refusal = cvhost::CheckOptionValue(*row, value);
      if (!refusal.empty()) Usage(std::string(row->flag) + ": " + refusal);
    }
    Take(request, *row, value);
  }
  if (request.file.empty()) Usage("import needs a file");
  // Required even though one value is possible; Take has already refused every other value.
  if (!given[static_cast<std::size_t>(OptionId::kFormat)]) {
    Usage("this build writes --format trace only; give --format trace");
  }
  // Runs after the loop because it needs all the settings, and --no-options may come anywhere
  // among them. A non-empty string is the refusal.
  const std::string refusal = request.preferences.Complete(request.noOptions);
  if (!refusal.empty()) Usage(refusal);
  return request;
}

// Hands what the import loop sees to the trace and marks the session for its Reset.
class TraceObserver : public cvhostside::ImportObserver {
 public:
  TraceObserver(cvhostside::TraceWriter& trace, cvhost::ReaderSession& reader)
      : trace_(trace), reader_(reader) {}
  void Initialised() override { reader_.MarkInitialised(); }
  void Publication(Element* publication) override { trace_.Publication(publication); }
  void Chunk(cvstandin::ChunkCall call) override { trace_.Chunk(call); }
  void NextElement(Element& element) override { trace_.NextElement(element); }

 private:
  cvhostside::TraceWriter& trace_;
  cvhost::ReaderSession& reader_;
};

// The output file or standard output, written as bytes.
class Output {
 public:
  explicit Output(const std::string& path) {
    if (path.empty()) {
      if (cvhost::StandardStreamClosed(1)) {
        throw ToolError(cvhost::kExitFile,
                        cvhost::WithReason("cannot write standard output", EBADF));
      }
      // Without binary mode the C runtime would write each "\n" as "\r\n", and the trace would
      // differ from one written to a file.
      _setmode(_fileno(stdout), _O_BINARY);
      file_ = stdout;
    } else {
      // Opening with "wb" empties an existing file, so Import makes all its refusals about the
      // input first.
      file_ = std::fopen(path.c_str(), "wb");
      if (file_ == nullptr) throw ToolError(cvhost::kExitFile, cvhost::WithReason(path, errno));
      owned_ = true;
    }
  }
  // Closes the file when an exception skips Close. The result is ignored here, so a successful run
  // must call Close to learn of a failed write.
  ~Output() {
    if (owned_) std::fclose(file_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  std::FILE* File() const { return file_; }
  // Standard output is flushed but left open. For an owned file, owned_ is cleared first so that
  // the destructor does not close it again, and fclose stands left of && so that it runs even
  // after a failed flush.
  bool Close() {
    const bool sound = std::fflush(file_) == 0;
    if (!owned_) return sound;
    owned_ = false;
    return std::fclose(file_) == 0 && sound;
  }

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
};

// Why `input` is not text, from the recognition rules, as cvhost says it.
std::string NotTextReason(const cvhost::InputFile& input) {
  const std::string head = input.Head(static_cast<unsigned>(cvhostside::kRecognitionSample));
  const cvhostside::Recognition recognition = cvhostside::ExplainRecognition(
      reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
  // Empty when the rules do accept the sample, although the reader itself declined the file.
  return recognition.text ? std::string() : cvhostside::DescribeRecognition(recognition);
}

int Import(const Request& request) {
  cvhost::SilenceNotes(request.quiet);
  cvhost::NoteCharsetName(request.preferences);
  // Declared before the session so that it is destroyed after it. The preference list also
  // precedes the session and outlives it.
  cvhost::ReaderModule module(cvhost::ResolveModulePath(request.modulePath));
  cvhost::InputFile input(request.file);
  std::unique_ptr<CVPreferenceList> list;
  cvhost::ReaderSession reader(module);

  const bool canRead = reader->CanRead(&input);
  // Checked before the answer is used, so that trouble with the input is not reported as a file
  // that is not text.
  input.CheckSound();
  if (!canRead && !request.force) {
    throw ToolError(cvhost::kExitNotText,
                    cvhost::NotTextMessage(request.preferences, input, NotTextReason(input)));
  }
  cvhost::FileCharset charset;
  if (!request.noOptions) {
    list.reset(new CVPreferenceList);
    if (!list) throw ToolError(cvhost::kExitReaderFailure, "out of memory for a preference list");
    // The reader fills the list first and the command line's settings are applied afterwards, on
    // top of it. With --no-options the list stays null and is passed on as null.
    reader->GetImportPrefs(&input, list.get());
    input.CheckSound();
    charset = cvhost::CharsetForFile(request.preferences, input);
    cvhost::ApplyPreferenceSettings(
        list.get(), cvhost::WithChosenPlatform(request.preferences, charset), charset.charset);
  }

  // Refused before the output is opened (and emptied): an output that is the input, through
  // -o or standard output (`cvhost import F --format trace >> F`).
  input.CheckNotOutput(request.outputPath.empty() ? cvhost::IdentityOf(1)
                                                  : cvhost::IdentityOfPath(request.outputPath));
  Output output(request.outputPath);
  bool written = true;
  cvhostside::TraceWriter trace([&output, &written](const std::string& line) {
    // A short write is only remembered here; the import runs on and the failure is reported after
    // Close.
    if (std::fwrite(line.data(), 1, line.size(), output.File()) != line.size()) written = false;
  });
  trace.CanRead(canRead, cvhost::ChosenJson(charset));

  cvhostside::ImportSteps steps;
  steps.positions = request.positionsInUnits ? cvhostside::PositionUnit::kUnits
                                             : cvhostside::PositionUnit::kBytes;
  steps.publication = cvhostside::PublicationStep::kAskAndRequire;
  TraceObserver observer(trace, reader);
  const cvhostside::ImportEnd end =
      cvhostside::DriveImport(*reader.Get(), &input, list.get(), steps, observer);
  int errorCode = end.errorCode;
  // -1 marks an import that ended without an error code but also without a publication. The trace
  // gets 0 for it, as it is no framework code, while the message below names the cause.
  if (errorCode == 0 && !end.published) errorCode = -1;
  trace.End(errorCode < 0 ? 0 : errorCode);
  reader.Close();
  input.CheckSound();
  // Close comes first in the condition so that it runs even when a write has already failed. An
  // output failure is reported ahead of a reader failure.
  if (!output.Close() || !written) {
    throw ToolError(cvhost::kExitFile, "cannot write the trace");
  }
  if (errorCode != 0) {
    throw ToolError(cvhost::kExitReaderFailure,
                    "'" + request.file + "': the reader reported a failure (" +
                        (errorCode < 0 ? std::string("GetPublication returned null")
                                       : "framework error code " + std::to_string(errorCode)) +
                        ")");
  }
  return cvhost::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  cvhost::GuardStandardStreams();
  try {
    // Parse runs inside the try as well, so its refusals reach the first handler. The handlers
    // that do not return fall through to the reader-failure status at the end.
    return Import(Parse(argc, argv));
  } catch (const ToolError& error) {
    std::fprintf(stderr, "cvhost: %s\n", error.what());
    if (error.Status() == cvhost::kExitUsage) std::fputs(kUsage, stderr);
    return error.Status();
  } catch (const cvhostside::ReaderFault& fault) {
    std::fprintf(stderr, "cvhost: %s\n", fault.what());
  } catch (const std::bad_alloc&) {
    std::fputs("cvhost: out of memory during the import\n", stderr);
  } catch (...) {
    std::fputs("cvhost: the reader threw an exception during the import\n", stderr);
  }
  return cvhost::kExitReaderFailure;
}
