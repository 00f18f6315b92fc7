#include "tools/cvhost/commands.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "host/document_model.h"
#include "host/element.h"
#include "host/preferences.h"
#include "host/reader.h"
#include "hostside/element_reading.h"
#include "hostside/import_loop.h"
#include "hostside/json.h"
#include "hostside/recognition_explainer.h"
#include "tools/cvhost/charset_names.h"
#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/file_identity.h"
#include "tools/cvhost/import_counts.h"
#include "tools/cvhost/import_formats.h"
#include "tools/cvhost/input_file.h"
#include "tools/cvhost/options_view.h"
#include "tools/cvhost/output_sink.h"
#include "tools/cvhost/preference_settings.h"
#include "tools/cvhost/progress_bar.h"
#include "tools/cvhost/reader_module.h"
#include "tools/cvhost/signal_cleanup.h"
#include "tools/cvhost/utf8_hint.h"

namespace cvhost {
namespace {

// A preference list made by the host; its storage comes from the memory service.
std::unique_ptr<CVPreferenceList> MakePreferenceList() {
  std::unique_ptr<CVPreferenceList> list(new CVPreferenceList);
  if (!list) {
    throw ToolError(kExitReaderFailure,
                    "out of memory: the memory service has no room for a "
                    "preference list");
  }
  return list;
}

// Hands what the import loop sees to the format, marks the session for its Reset and moves the
// progress bar. A `checker` (--strict) sees the elements after the format.
class FormatObserver : public cvhostside::ImportObserver {
 public:
  FormatObserver(ImportFormat& format, ReaderSession& reader, ProgressBar& progress,
                 ImportFormat* checker)
      : format_(format), reader_(reader), progress_(progress), checker_(checker) {}
  void Initialised() override { reader_.MarkInitialised(); }
  void Publication(Element* publication) override { format_.Publication(publication); }
  void Chunk(cvstandin::ChunkCall call) override { format_.Chunk(call); }
  void NextElement(Element& element) override {
    if (!encoding && element.GetElementType() == kCVElementChildStory) {
      if (CVDCharacterAttributes* attributes = cvhostside::FirstRunAttributes(element)) {
        encoding = cvhostside::TakeNumber(attributes->GetEncoding());
        codePage = cvhostside::TakeNumber(attributes->GetCodePage());
      }
    }
    format_.NextElement(element);
    if (checker_ != nullptr) checker_->NextElement(element);
    progress_.Update();
  }

  // The encoding and code page of the first story's run.
  std::optional<long long> encoding, codePage;

 private:
  ImportFormat& format_;
  ReaderSession& reader_;
  ProgressBar& progress_;
  ImportFormat* checker_;
};

constexpr unsigned kUtf8HintWindow = 64 * 1024;

// Text without a byte-order mark read as ANSI that is well-formed UTF-8 with non-ASCII
// characters was most likely meant as UTF-8: say so, with the flag that reads it that way.
void HintAtUtf8(const Invocation& invocation, const InputFile& input) {
  const std::optional<std::string>& charset = invocation.preferences.charset;
  if (charset && *charset != "ANSI") return;
  std::string head = input.Head(kUtf8HintWindow);
  if (!LooksLikeUtf8(head, head.size() == input.Size())) return;
  std::fprintf(stderr,
               "cvhost: %s has no byte-order mark and was read as ANSI, but it looks like UTF-8; "
               "--charset utf-8 reads it as UTF-8\n",
               input.ShownName().c_str());
}

// --charset auto: UTF-8 when the whole text is well-formed UTF-8, else ANSI; the byte-order mark
// decides where there is one. Says what it chose on standard error.
std::optional<std::string> ChooseCharset(const InputFile& input) {
  const ExpectedEncoding marked = ExpectEncoding(input.Head(3), nullptr);
  if (marked.markLength > 0) {
    std::fprintf(stderr, "cvhost: %s: --charset auto: the byte-order mark decides\n",
                 input.ShownName().c_str());
    return std::nullopt;
  }
  ImportCounts counts(ExpectedEncoding{InputEncoding::kUtf8, 0});
  std::vector<std::uint8_t> buffer(1 << 20);
  unsigned long long at = 0;
  while (std::size_t got = input.ReadAt(at, buffer.data(), buffer.size())) {
    counts.Bytes(at, buffer.data(), got);
    at += got;
  }
  if (at != input.Size()) {
    throw ToolError(kExitFile, "cannot read " + input.ShownName() + " to choose its charset");
  }
  counts.Finish();
  const unsigned long long ill = counts.Replacements(nullptr).value_or(1);
  if (ill == 0) {
    std::fprintf(stderr, "cvhost: %s: --charset auto: well-formed UTF-8, read as UTF-8\n",
                 input.ShownName().c_str());
    return std::string("Unicode UTF8");
  }
  std::fprintf(stderr,
               "cvhost: %s: --charset auto: not well-formed UTF-8 (%llu ill-formed piece%s), "
               "read as ANSI\n",
               input.ShownName().c_str(), ill, ill == 1 ? "" : "s");
  return std::string("ANSI");
}

// Why `input` is not text, from the recognition rules; empty when the rules do not say so, since
// only the module's CanRead decides.
std::string NotTextReason(const InputFile& input) {
  const std::string head = input.Head(static_cast<unsigned>(cvhostside::kRecognitionSample));
  const cvhostside::Recognition recognition = cvhostside::ExplainRecognition(
      reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
  return recognition.text ? std::string() : cvhostside::DescribeRecognition(recognition);
}

// The counts of the import's input, when the tap's idea of the encoding is the one the reader
// used (the run's): dropped controls, and replacements where they can be counted.
struct InputCounts {
  std::optional<unsigned long long> droppedControls, replacements;
};

InputCounts CountsOf(const ImportCounts& counts, const FormatObserver& observer,
                     const Invocation& invocation) {
  InputCounts result;
  if (!counts.Whole()) return result;
  const bool utf16 =
      counts.Encoding() == InputEncoding::kUtf16Le || counts.Encoding() == InputEncoding::kUtf16Be;
  const long long expected = utf16 ? 1 : counts.Encoding() == InputEncoding::kUtf8 ? 0 : 2;
  // No story (an empty text) or a run the tap did not expect: nothing to say.
  if (!observer.encoding) {
    result.droppedControls = counts.DroppedControls();
    result.replacements = counts.Replacements(nullptr);
    if (counts.Encoding() == InputEncoding::kCodePage) result.replacements = 0;
    return result;
  }
  if (*observer.encoding != expected) return result;
  result.droppedControls = counts.DroppedControls();
  if (expected != 2) {
    result.replacements = counts.Replacements(nullptr);
  } else if (observer.codePage) {
    const int codePage = static_cast<int>(*observer.codePage);
    std::optional<std::array<bool, 128>> undefined = UndefinedUpperBytes(
        codePage, codePage == invocation.charsetCodePage ? invocation.charsetConversion : nullptr);
    result.replacements = counts.Replacements(undefined ? &*undefined : nullptr);
  }
  return result;
}

// Imports `path` into `sink`, from which the text goes on to `finalOutput` when that is given
// (a temporary file of an import process). Throws ToolError.
void ImportOne(const Invocation& invocation, const std::string& path, OutputSink& sink,
               bool showProgress, const OutputSink* finalOutput) {
  ReaderModule module(ResolveModulePath(invocation.modulePath));
  InputFile input(path);
  std::unique_ptr<CVPreferenceList> list;
  ReaderSession reader(module);

  bool canRead = reader->CanRead(&input);
  input.CheckSound();
  // Recognition refuses an empty input, but there is nothing in it to mistake for text: it
  // imports as empty text, as cat and iconv copy an empty file.
  if (!canRead && !invocation.force && input.Size() != 0) {
    std::string reason = NotTextReason(input);
    throw ToolError(kExitNotText, input.ShownName() + " is not text" +
                                      (reason.empty() ? "" : " (" + reason + ")") +
                                      "; not imported (--force imports it anyway)");
  }
  if (!invocation.noOptions) {
    list = MakePreferenceList();
    reader->GetImportPrefs(&input, list.get());
    input.CheckSound();
    PreferenceSettings settings = invocation.preferences;
    if (settings.charsetAuto) settings.charset = ChooseCharset(input);
    ApplyPreferenceSettings(list.get(), settings);
  }

  // Refused before anything is written: the output that the text finally reaches. Converted
  // in place, the output is the input, and must be that very file.
  if (!invocation.inPlace) {
    input.CheckNotOutput(finalOutput != nullptr ? *finalOutput : sink);
  } else if (!input.Identity() || !sink.Writes(*input.Identity())) {
    throw ToolError(kExitFile, input.ShownName() +
                                   " changed between its opening for reading and for writing; "
                                   "not converted");
  }
  std::unique_ptr<ImportFormat> format;
  SummaryFormat* summary = nullptr;
  // What counts the replacements in multi-byte code-page text for --strict: the text output's
  // decoders, or for the other outputs a decoder of their own that writes nowhere.
  TextFormat* decoded = nullptr;
  std::optional<OutputSink> discard;
  std::unique_ptr<TextFormat> checker;
  switch (invocation.format) {
    case OutputFormat::kText: {
      auto text = std::make_unique<TextFormat>(sink, invocation.lineEnds, invocation.raw);
      text->DecodeCodePageAs(invocation.charsetCodePage, invocation.charsetConversion);
      if (!invocation.raw) decoded = text.get();
      format = std::move(text);
      break;
    }
    case OutputFormat::kTrace:
      format = std::make_unique<TraceFormat>(sink);
      break;
    case OutputFormat::kSummary: {
      auto made = std::make_unique<SummaryFormat>(sink, input, invocation, list.get());
      summary = made.get();
      format = std::move(made);
      break;
    }
  }
  format->CanRead(canRead);
  if (invocation.strict && decoded == nullptr) {
#ifdef _WIN32
    discard.emplace("NUL");
#else
    discard.emplace("/dev/null");
#endif
    checker = std::make_unique<TextFormat>(*discard, LineEnds::kLf, false);
    checker->DecodeCodePageAs(invocation.charsetCodePage, invocation.charsetConversion);
    checker->DecodeOnlyMultiByte();
    decoded = checker.get();
  }

  int errorCode = 0;
  InputCounts counted;
  {
    ProgressBar progress(input, showProgress);
    if (summary != nullptr) summary->Start();
    // The counts are shown by the summary and checked by --strict; the text output decodes and
    // the trace shows the text without them, and they cost a pass over the input.
    ImportCounts counts(ExpectEncoding(input.Head(3), list.get()));
    if (summary != nullptr || invocation.strict) input.SetTap(&counts);
    cvhostside::ImportSteps steps;
    steps.positions = invocation.positionsInUnits ? cvhostside::PositionUnit::kUnits
                                                  : cvhostside::PositionUnit::kBytes;
    steps.publication = cvhostside::PublicationStep::kAskAndRequire;
    FormatObserver observer(*format, reader, progress, checker.get());
    const cvhostside::ImportEnd end =
        cvhostside::DriveImport(*reader.Get(), &input, list.get(), steps, observer);
    input.SetTap(nullptr);
    counts.Finish();
    counted = CountsOf(counts, observer, invocation);
    errorCode = end.errorCode;
    if (errorCode == 0 && !end.published) errorCode = -1;
    progress.Clear();
    // A file that changed under the reader gives a document of no state it ever had.
    input.CheckSound();
    input.CheckUnchanged();
    // Multi-byte code-page text, which the tap cannot count, as its decoders counted it (the
    // checker's before the summary shows the counts, the text output's once it has ended).
    if (checker) {
      checker->End(0);
      if (!counted.replacements) counted.replacements = checker->MultiByteReplacements();
    }
    if (summary != nullptr) summary->SetCounts(counted.droppedControls, counted.replacements);
    format->End(errorCode < 0 ? 0 : errorCode);
    if (!counted.replacements && decoded != nullptr) {
      counted.replacements = decoded->MultiByteReplacements();
    }
  }
  reader.Close();
  input.CheckSound();
  if (errorCode != 0) {
    std::string code = errorCode < 0 ? "GetPublication returned null and set no error code"
                                     : "framework error code " + std::to_string(errorCode);
    throw ToolError(kExitReaderFailure,
                    input.ShownName() + ": the reader reported a failure (" + code + ")");
  }
  if (invocation.strict) {
    if (!counted.replacements) {
      std::fprintf(stderr,
                   "cvhost: --strict cannot check %s: its text could not be counted; "
                   "not checked\n",
                   input.ShownName().c_str());
    } else if (*counted.replacements > 0) {
      throw ToolError(kExitStrict,
                      input.ShownName() + " holds " + std::to_string(*counted.replacements) +
                          " ill-formed piece" + (*counted.replacements == 1 ? "" : "s") +
                          " of text, which the text output writes as U+FFFD (--strict)");
    }
  }
  if (!invocation.noOptions && !invocation.preferences.charsetAuto) HintAtUtf8(invocation, input);
}

// A file that gave no result of its own in a JSON output, as a JSON line: its name, the message
// and the exit status.
std::string ErrorJson(const std::string& path, const ToolError& error) {
  std::string line = "{\"file\":";
  cvhostside::AppendJsonString(line, path);
  line += ",\"message\":";
  cvhostside::AppendJsonString(line, error.what());
  line += ",\"status\":" + std::to_string(static_cast<int>(error.Status())) + "}\n";
  return line;
}

// ImportOne with what the reader throws said as cvhost's errors. With --json, a file that
// failed before its summary was written gets its error in the output in its place.
void ImportGuarded(const Invocation& invocation, const std::string& path, OutputSink& sink,
                   bool showProgress, const OutputSink* finalOutput = nullptr) {
  const unsigned long long before = sink.Taken();
  try {
    try {
      ImportOne(invocation, path, sink, showProgress, finalOutput);
    } catch (const ToolError&) {
      throw;
    } catch (const cvhostside::ReaderFault& fault) {
      throw ToolError(kExitReaderFailure, fault.what());
    } catch (const std::bad_alloc&) {
      throw ToolError(kExitReaderFailure, "out of memory during the import");
    } catch (...) {
      throw ToolError(kExitReaderFailure, "the reader threw an exception during the import");
    }
  } catch (const ToolError& error) {
    if (invocation.json && sink.Taken() == before) sink.Write(ErrorJson(path, error));
    throw;
  }
}

// The import of each file in its turn, in this process. Each failure is reported; the status
// is that of the first file that failed.
int ImportInTurn(const Invocation& invocation, const std::vector<std::string>& files,
                 bool showProgress) {
  int status = kExitSuccess;
  auto failed = [&status](const ToolError& error) {
    std::fprintf(stderr, "cvhost: %s\n", error.what());
    if (status == kExitSuccess) status = error.Status();
  };
  if (invocation.outputDir.empty() && !invocation.inPlace) {
    // One output for all: the texts one after the other, as cat writes them.
    OutputSink sink(invocation.outputPath);
    for (const std::string& path : files) {
      try {
        ImportGuarded(invocation, path, sink, showProgress);
      } catch (const ToolError& error) {
        if (files.size() == 1) throw;
        failed(error);
      }
    }
    // A file output holds all the texts or is not written.
    if (status == kExitSuccess) sink.Finish();
    return status;
  }
  // One output per input: a file in the output directory, or the input itself.
  for (const std::string& path : files) {
    try {
      OutputSink sink(
          invocation.inPlace ? path
                             : invocation.outputDir + "/" +
                                   OutputNameFor(path, invocation.format, invocation.json),
          invocation.inPlace ? OutputSink::Purpose::kInputInPlace : OutputSink::Purpose::kOutput);
      ImportGuarded(invocation, path, sink, showProgress);
      sink.Finish();
    } catch (const ToolError& error) {
      if (files.size() == 1) throw;
      failed(error);
    }
  }
  return status;
}

#ifndef _WIN32
// The imports in `jobs` processes at once, each file in a process of its own. With
// --output-dir each writes its own output file; else each writes into an unnamed temporary
// file that this process copies to the one output in the order given once the file's import
// and those before it have ended. Messages come from the processes as they go. The status is
// that of the first file that failed.
int ImportInProcesses(const Invocation& invocation) {
  const std::vector<std::string>& files = invocation.files;
  const bool shared = invocation.outputDir.empty() && !invocation.inPlace;
  // Outputs waiting to be copied, at most this many files ahead of the next one to copy.
  const std::size_t window = 4 * static_cast<std::size_t>(invocation.jobs);
  struct Job {
    std::FILE* buffer = nullptr;
    bool done = false;
    int status = kExitSuccess;
  };
  std::vector<Job> jobs(files.size());
  std::map<pid_t, std::size_t> running;
  std::optional<OutputSink> output;
  if (shared) output.emplace(invocation.outputPath);
  std::size_t next = 0;

  auto reap = [&]() {
    int wait = 0;
    pid_t pid;
    do {
      pid = waitpid(-1, &wait, 0);
    } while (pid < 0 && errno == EINTR);
    if (pid < 0) throw ToolError(kExitFile, WithReason("cannot wait for an import", errno));
    auto found = running.find(pid);
    if (found == running.end()) return;
    Job& job = jobs[found->second];
    job.done = true;
    if (WIFEXITED(wait)) {
      job.status = WEXITSTATUS(wait);
    } else {
      job.status = kExitReaderFailure;
      std::fprintf(stderr, "cvhost: the import of '%s' ended by signal %d\n",
                   files[found->second].c_str(), WIFSIGNALED(wait) ? WTERMSIG(wait) : 0);
    }
    running.erase(found);
  };
  // The outputs of the files whose imports, and those of all the files before them, have ended.
  auto copyReady = [&]() {
    for (; next < jobs.size() && jobs[next].done; ++next) {
      std::FILE* buffer = jobs[next].buffer;
      if (buffer == nullptr) continue;
      jobs[next].buffer = nullptr;
      const int fd = fileno(buffer);
      std::vector<char> block(1 << 17);
      bool sound = lseek(fd, 0, SEEK_SET) == 0;
      for (ssize_t got; sound && (got = read(fd, block.data(), block.size())) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
          sound = false;
          break;
        }
        output->Write(block.data(), static_cast<std::size_t>(got));
      }
      std::fclose(buffer);
      if (!sound) {
        throw ToolError(kExitFile, WithReason("cannot read back the output of '" + files[next] +
                                                  "' from its temporary file",
                                              errno));
      }
    }
  };

  std::fflush(nullptr);
  try {
    for (std::size_t i = 0; i < files.size(); ++i) {
      while (running.size() >= static_cast<std::size_t>(invocation.jobs) ||
             (shared && i - next >= window && !running.empty())) {
        reap();
        if (shared) copyReady();
      }
      if (shared) {
        jobs[i].buffer = std::tmpfile();
        if (jobs[i].buffer == nullptr) {
          throw ToolError(kExitFile, WithReason("cannot make a temporary file for the output of '" +
                                                    files[i] + "'",
                                                errno));
        }
      }
      const pid_t child = fork();
      if (child < 0)
        throw ToolError(kExitFile, WithReason("cannot start an import process", errno));
      if (child == 0) {
        // The output file that this process is writing is not the child's to remove.
        SetPendingTemporary("");
        int status = kExitSuccess;
        try {
          if (shared) {
            OutputSink buffer(fileno(jobs[i].buffer), "the output of '" + files[i] + "'");
            ImportGuarded(invocation, files[i], buffer, false, &*output);
            buffer.Finish();
          } else {
            status = ImportInTurn(invocation, {files[i]}, false);
          }
        } catch (const ToolError& error) {
          std::fprintf(stderr, "cvhost: %s\n", error.what());
          status = error.Status();
        } catch (...) {
          std::fputs("cvhost: the reader threw an exception during the import\n", stderr);
          status = kExitReaderFailure;
        }
        std::fflush(nullptr);
        _exit(status);
      }
      running.emplace(child, i);
    }
    while (!running.empty()) {
      reap();
      if (shared) copyReady();
    }
    if (shared) copyReady();
  } catch (...) {
    while (!running.empty())
      reap();
    for (Job& job : jobs) {
      if (job.buffer != nullptr) std::fclose(job.buffer);
    }
    throw;
  }
  for (const Job& job : jobs) {
    if (job.status != kExitSuccess) return job.status;
  }
  // A file output holds all the texts or is not written.
  if (shared) output->Finish();
  return kExitSuccess;
}
#endif

}  // namespace

namespace {

// The reason as a JSON object, or null.
void AppendReasonJson(const cvhostside::Recognition& r, std::string& out) {
  out += "{\"rule\":";
  cvhostside::AppendJsonString(out, cvhostside::RuleName(r.rule));
  switch (r.rule) {
    case cvhostside::RecognitionRule::kRefusedControl:
      out += ",\"byte\":" + std::to_string(r.controlByte) + ",\"name\":";
      cvhostside::AppendJsonString(out, cvhostside::ControlName(r.controlByte));
      out += ",\"offset\":" + std::to_string(r.offset);
      break;
    case cvhostside::RecognitionRule::kControlShare: {
      char share[32];
      std::snprintf(share, sizeof share, "%.3f", r.share);
      out += ",\"count\":" + std::to_string(r.countedControls) +
             ",\"sample\":" + std::to_string(r.sampleSize) + ",\"share\":" + share +
             ",\"limit\":" + std::to_string(static_cast<int>(cvhostside::kControlShareLimit));
      break;
    }
    case cvhostside::RecognitionRule::kPostScript:
      out += ",\"headerOffset\":" + std::to_string(r.headerOffset) +
             ",\"boundingBoxOffset\":" + std::to_string(r.boundingBoxOffset);
      break;
    default:
      break;
  }
  out += '}';
}

}  // namespace

int RunCheck(const Invocation& invocation) {
  ReaderModule module(ResolveModulePath(invocation.modulePath));
  ReaderSession reader(module);
  OutputSink sink("");
  int status = kExitSuccess;
  for (const std::string& path : invocation.files) {
    try {
      InputFile input(path);
      const bool text = reader->CanRead(&input);
      input.CheckSound();
      const std::string head = input.Head(static_cast<unsigned>(cvhostside::kRecognitionSample));
      const cvhostside::Recognition recognition = cvhostside::ExplainRecognition(
          reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
      // The module's answer stands; a reason is given only where the rules agree with it.
      const bool explained = !text && !recognition.text;
      const std::string reason = explained ? cvhostside::DescribeRecognition(recognition) : "";
      if (invocation.json) {
        std::string line = "{\"file\":";
        cvhostside::AppendJsonString(line, path);
        line += text ? ",\"text\":true" : ",\"text\":false";
        line += ",\"reason\":";
        if (explained) {
          AppendReasonJson(recognition, line);
        } else {
          line += "null";
        }
        line += ",\"message\":";
        if (explained) {
          cvhostside::AppendJsonString(line, reason);
        } else {
          line += "null";
        }
        line += "}\n";
        sink.Write(line);
      } else if (text) {
        sink.Write(path + ": text\n");
      } else {
        sink.Write(path + ": not text" + (explained ? " (" + reason + ")" : "") + "\n");
      }
      if (!text && status == kExitSuccess) status = kExitNotText;
    } catch (const ToolError& error) {
      if (error.Status() != kExitFile) throw;
      if (invocation.json) sink.Write(ErrorJson(path, error));
      sink.Finish();
      std::fprintf(stderr, "cvhost: %s\n", error.what());
      if (status == kExitSuccess) status = kExitFile;
    }
  }
  sink.Finish();
  return status;
}

int RunOptions(const Invocation& invocation) {
  const std::string& path = invocation.files.front();
  ReaderModule module(ResolveModulePath(invocation.modulePath));
  InputFile input(path);
  std::unique_ptr<CVPreferenceList> list = MakePreferenceList();
  ReaderSession reader(module);
  reader->GetImportPrefs(&input, list.get());
  input.CheckSound();
  std::string out;
  if (invocation.json) {
    AppendOptionsJson(list.get(), path, out);
  } else {
    AppendOptionsText(list.get(), path, out);
  }
  OutputSink sink("");
  sink.Write(out);
  sink.Finish();
  return kExitSuccess;
}

int RunCharsets(const Invocation& invocation) {
  OutputSink sink("");
  sink.Write(invocation.json ? CharsetJsonLines() : CharsetTable());
  sink.Finish();
  return kExitSuccess;
}

int RunPrint(const std::string& text) {
  OutputSink sink("");
  sink.Write(text);
  sink.Finish();
  return kExitSuccess;
}

namespace {

// The output directory, made when it is not there yet (its parent must be).
void MakeOutputDirectory(const std::string& directory) {
#ifdef _WIN32
  const int made = _mkdir(directory.c_str());
#else
  const int made = mkdir(directory.c_str(), 0777);
#endif
  if (made != 0 && errno != EEXIST) {
    throw ToolError(kExitFile,
                    WithReason("cannot make the output directory '" + directory + "'", errno));
  }
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Refuses, before anything is imported, outputs of their own (--output-dir, --in-place) of which
// two are one file (a link or a hard link in the output directory, names that differ only in
// case where the file system ignores case), and an output that is another input: the second
// output would replace the first, or an input before it is read. Checked once for all files,
// so that import processes, each writing its own output, never meet.
void CheckOutputsApart(const Invocation& invocation) {
  if (invocation.outputDir.empty() && !invocation.inPlace) return;
  const std::vector<std::string>& files = invocation.files;
  std::vector<std::string> outputs;
  for (const std::string& path : files) {
    outputs.push_back(invocation.inPlace
                          ? path
                          : invocation.outputDir + "/" +
                                OutputNameFor(path, invocation.format, invocation.json));
  }
  const std::string nothing = invocation.inPlace ? "nothing converted" : "nothing imported";
  auto oneFile = [&](std::size_t first, std::size_t second) {
    throw ToolError(kExitFile,
                    "'" + outputs[second] + "' and '" + outputs[first] +
                        "' are one file (a link, or names that differ only in case where the file "
                        "system ignores case): " +
                        (invocation.inPlace ? "--in-place would convert it twice"
                                            : "both outputs would be written to it") +
                        "; " + nothing);
  };
  std::map<FileIdentity, std::size_t> existing;
  // Outputs still to be made, by directory and name in lower case, with their own names.
  std::map<std::pair<FileIdentity, std::string>, std::pair<std::size_t, std::string>> fresh;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    std::optional<OutputPlace> place;
    try {
      place = PlaceOf(outputs[i]);
    } catch (const ToolError&) {
      continue;  // a link that may not be followed: its own import reports it
    }
    if (!place) continue;
    if (place->name.empty()) {
      auto [found, added] = existing.emplace(place->identity, i);
      if (!added) oneFile(found->second, i);
      continue;
    }
    auto [found, added] = fresh.emplace(std::make_pair(place->identity, AsciiLower(place->name)),
                                        std::make_pair(i, place->name));
    if (!added && (found->second.second == place->name || IgnoresCase(place->directory))) {
      oneFile(found->second.first, i);
    }
  }
  if (invocation.inPlace) return;
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::optional<FileIdentity> input = IdentityOfPath(files[k]);
    if (!input) continue;
    const auto found = existing.find(*input);
    if (found == existing.end() || found->second == k) continue;
    throw ToolError(kExitFile, "'" + outputs[found->second] + "' is the input '" + files[k] +
                                   "': its output would replace that input before it is "
                                   "read; " +
                                   nothing);
  }
}

}  // namespace

int RunImport(const Invocation& invocation) {
  if (!invocation.outputDir.empty()) MakeOutputDirectory(invocation.outputDir);
  CheckOutputsApart(invocation);
#ifndef _WIN32
  if (invocation.jobs > 1 && invocation.files.size() > 1) return ImportInProcesses(invocation);
#endif
  // Windows has no fork: there the imports run one after the other.
  return ImportInTurn(invocation, invocation.files, invocation.jobs <= 1);
}

}  // namespace cvhost
