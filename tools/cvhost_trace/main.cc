// cvhost.exe of the Microsoft C++ ABI build: `cvhost import FILE --format trace [options]`
// with every import option of cvhost (--charset, --platform, --remove-line-end-returns,
// --remove-paragraph-returns, --no-typographers-quotes, --spaces-to-tab N, --dictionary N,
// --positions bytes|units, --no-options, --force), --module PATH and -o/--output PATH. It
// drives the module as cvhost does and writes the same trace, with the same exit statuses.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "host/element.h"
#include "host/preferences.h"
#include "host/reader.h"
#include "hostside/element_reading.h"
#include "hostside/import_loop.h"
#include "hostside/trace_writer.h"
#include "tools/cvhost/command_line.h"
#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/file_identity.h"
#include "tools/cvhost/input_file.h"
#include "tools/cvhost/preference_settings.h"
#include "tools/cvhost/reader_module.h"
#include "tools/cvhost/standard_streams.h"

namespace {

using cvhost::ExitStatus;
using cvhost::ToolError;

const char kUsage[] =
    "usage: cvhost import FILE --format trace [--module PATH] [-o PATH] [--force]\n"
    "         [--no-options] [--charset NAME] [--platform PC|Macintosh|MACTEL]\n"
    "         [--remove-line-end-returns] [--remove-paragraph-returns]\n"
    "         [--no-typographers-quotes] [--spaces-to-tab N] [--dictionary N]\n"
    "         [--positions bytes|units]\n"
    "This build writes the trace format only.\n";

[[noreturn]] void Usage(const std::string& message) {
  throw ToolError(cvhost::kExitUsage, message);
}

int Integer(const std::string& option, const std::string& text) {
  int value = 0;
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(text.data(), last, value);
  if (text.empty() || error != std::errc() || end != last) {
    Usage(option + " needs a whole number, not '" + text + "'");
  }
  return value;
}

struct Request {
  std::string file;
  std::string modulePath;
  std::string outputPath;
  bool force = false;
  bool noOptions = false;
  bool positionsInUnits = false;
  cvhost::PreferenceSettings preferences;
};

Request Parse(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "import") != 0) Usage("the command must be import");
  Request request;
  bool trace = false;
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(name + " needs a value");
      return argv[++i];
    };
    if (name == "--format") {
      if (value() != "trace") Usage("this build writes --format trace only");
      trace = true;
    } else if (name == "--module") {
      request.modulePath = value();
      if (request.modulePath.empty()) Usage("--module needs a path");
    } else if (name == "-o" || name == "--output") {
      request.outputPath = value();
    } else if (name == "--force") {
      request.force = true;
    } else if (name == "--no-options") {
      request.noOptions = true;
    } else if (name == "--charset") {
      request.preferences.charset = value();
    } else if (name == "--platform") {
      const std::string platform = value();
      if (platform != "PC" && platform != "Macintosh" && platform != "MACTEL") {
        Usage("--platform must be PC, Macintosh or MACTEL, not '" + platform + "'");
      }
      request.preferences.platform = platform;
    } else if (name == "--remove-line-end-returns") {
      request.preferences.removeLineEndReturns = true;
    } else if (name == "--remove-paragraph-returns") {
      request.preferences.removeParagraphReturns = true;
    } else if (name == "--no-typographers-quotes") {
      request.preferences.noTypographersQuotes = true;
    } else if (name == "--spaces-to-tab") {
      request.preferences.spacesToTab = Integer(name, value());
    } else if (name == "--dictionary") {
      request.preferences.dictionary = Integer(name, value());
    } else if (name == "--positions") {
      const std::string positions = value();
      if (positions != "bytes" && positions != "units") {
        Usage("--positions must be bytes or units, not '" + positions + "'");
      }
      request.positionsInUnits = positions == "units";
    } else if (!name.empty() && name[0] == '-') {
      Usage("unknown option " + name);
    } else if (request.file.empty()) {
      request.file = name;
    } else {
      Usage("import takes one file");
    }
  }
  if (request.file.empty()) Usage("import needs a file");
  if (!trace) Usage("this build writes --format trace only; give --format trace");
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
      _setmode(_fileno(stdout), _O_BINARY);
      file_ = stdout;
    } else {
      file_ = std::fopen(path.c_str(), "wb");
      if (file_ == nullptr) throw ToolError(cvhost::kExitFile, cvhost::WithReason(path, errno));
      owned_ = true;
    }
  }
  ~Output() {
    if (owned_) std::fclose(file_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  std::FILE* File() const { return file_; }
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

int Import(const Request& request) {
  cvhost::ReaderModule module(cvhost::ResolveModulePath(request.modulePath));
  cvhost::InputFile input(request.file);
  std::unique_ptr<CVPreferenceList> list;
  cvhost::ReaderSession reader(module);

  const bool canRead = reader->CanRead(&input);
  input.CheckSound();
  if (!canRead && !request.force) {
    throw ToolError(cvhost::kExitNotText,
                    "'" + request.file + "' is not text; not imported (--force imports it anyway)");
  }
  if (!request.noOptions) {
    list.reset(new CVPreferenceList);
    if (!list) throw ToolError(cvhost::kExitReaderFailure, "out of memory for a preference list");
    reader->GetImportPrefs(&input, list.get());
    input.CheckSound();
    cvhost::ApplyPreferenceSettings(list.get(), request.preferences);
  }

  // Refused before the output is opened (and emptied): an output that is the input, through
  // -o or standard output (`cvhost import F --format trace >> F`).
  input.CheckNotOutput(request.outputPath.empty() ? cvhost::IdentityOf(1)
                                                  : cvhost::IdentityOfPath(request.outputPath));
  Output output(request.outputPath);
  bool written = true;
  cvhostside::TraceWriter trace([&output, &written](const std::string& line) {
    if (std::fwrite(line.data(), 1, line.size(), output.File()) != line.size()) written = false;
  });
  trace.CanRead(canRead);

  cvhostside::ImportSteps steps;
  steps.positions = request.positionsInUnits ? cvhostside::PositionUnit::kUnits
                                             : cvhostside::PositionUnit::kBytes;
  steps.publication = cvhostside::PublicationStep::kAskAndRequire;
  TraceObserver observer(trace, reader);
  const cvhostside::ImportEnd end =
      cvhostside::DriveImport(*reader.Get(), &input, list.get(), steps, observer);
  int errorCode = end.errorCode;
  if (errorCode == 0 && !end.published) errorCode = -1;
  trace.End(errorCode < 0 ? 0 : errorCode);
  reader.Close();
  input.CheckSound();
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
