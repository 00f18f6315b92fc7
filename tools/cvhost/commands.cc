#include "tools/cvhost/commands.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "host/element.h"
#include "host/preferences.h"
#include "host/reader.h"
#include "hostside/element_reading.h"
#include "hostside/import_loop.h"
#include "hostside/json.h"
#include "tools/cvhost/charset_names.h"
#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/import_formats.h"
#include "tools/cvhost/input_file.h"
#include "tools/cvhost/options_view.h"
#include "tools/cvhost/output_sink.h"
#include "tools/cvhost/preference_settings.h"
#include "tools/cvhost/progress_bar.h"
#include "tools/cvhost/reader_module.h"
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
// progress bar.
class FormatObserver : public cvhostside::ImportObserver {
 public:
  FormatObserver(ImportFormat& format, ReaderSession& reader, ProgressBar& progress)
      : format_(format), reader_(reader), progress_(progress) {}
  void Initialised() override { reader_.MarkInitialised(); }
  void Publication(Element* publication) override { format_.Publication(publication); }
  void Chunk(cvstandin::ChunkCall call) override { format_.Chunk(call); }
  void NextElement(Element& element) override {
    format_.NextElement(element);
    progress_.Update();
  }

 private:
  ImportFormat& format_;
  ReaderSession& reader_;
  ProgressBar& progress_;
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

int Import(const Invocation& invocation) {
  const std::string& path = invocation.files.front();
  ReaderModule module(ResolveModulePath(invocation.modulePath));
  InputFile input(path);
  std::unique_ptr<CVPreferenceList> list;
  ReaderSession reader(module);

  bool canRead = reader->CanRead(&input);
  input.CheckSound();
  if (!canRead && !invocation.force) {
    throw ToolError(kExitNotText,
                    input.ShownName() + " is not text; not imported (--force imports it anyway)");
  }
  if (!invocation.noOptions) {
    list = MakePreferenceList();
    reader->GetImportPrefs(&input, list.get());
    input.CheckSound();
    ApplyPreferenceSettings(list.get(), invocation.preferences);
  }

  OutputSink sink(invocation.outputPath);
  input.CheckNotOutput(sink);
  std::unique_ptr<ImportFormat> format;
  SummaryFormat* summary = nullptr;
  switch (invocation.format) {
    case OutputFormat::kText: {
      auto text = std::make_unique<TextFormat>(sink, invocation.lineEnds, invocation.raw);
      text->DecodeCodePageAs(invocation.charsetCodePage, invocation.charsetConversion);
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

  int errorCode = 0;
  {
    ProgressBar progress(input);
    if (summary != nullptr) summary->Start();
    cvhostside::ImportSteps steps;
    steps.positions = invocation.positionsInUnits ? cvhostside::PositionUnit::kUnits
                                                  : cvhostside::PositionUnit::kBytes;
    steps.publication = cvhostside::PublicationStep::kAskAndRequire;
    FormatObserver observer(*format, reader, progress);
    const cvhostside::ImportEnd end =
        cvhostside::DriveImport(*reader.Get(), &input, list.get(), steps, observer);
    errorCode = end.errorCode;
    if (errorCode == 0 && !end.published) errorCode = -1;
    progress.Clear();
    // A file that changed under the reader gives a document of no state it ever had.
    input.CheckSound();
    input.CheckUnchanged();
    format->End(errorCode < 0 ? 0 : errorCode);
  }
  reader.Close();
  input.CheckSound();
  if (errorCode != 0) {
    std::string code = errorCode < 0 ? "GetPublication returned null and set no error code"
                                     : "framework error code " + std::to_string(errorCode);
    throw ToolError(kExitReaderFailure,
                    input.ShownName() + ": the reader reported a failure (" + code + ")");
  }
  sink.Finish();
  if (!invocation.noOptions) HintAtUtf8(invocation, input);
  return kExitSuccess;
}

}  // namespace

int RunCheck(const Invocation& invocation) {
  ReaderModule module(ResolveModulePath(invocation.modulePath));
  ReaderSession reader(module);
  OutputSink sink("");
  bool anyNotText = false;
  bool anyUnreadable = false;
  for (const std::string& path : invocation.files) {
    try {
      InputFile input(path);
      bool text = reader->CanRead(&input);
      input.CheckSound();
      if (invocation.json) {
        std::string line = "{\"file\":";
        cvhostside::AppendJsonString(line, path);
        line += text ? ",\"text\":true}\n" : ",\"text\":false}\n";
        sink.Write(line);
      } else {
        sink.Write(path + (text ? ": text\n" : ": not text\n"));
      }
      anyNotText = anyNotText || !text;
    } catch (const ToolError& error) {
      if (error.Status() != kExitFile) throw;
      sink.Finish();
      std::fprintf(stderr, "cvhost: %s\n", error.what());
      anyUnreadable = true;
    }
  }
  sink.Finish();
  if (anyUnreadable) return kExitFile;
  return anyNotText ? kExitCheckNotText : kExitSuccess;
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

int RunImport(const Invocation& invocation) {
  try {
    return Import(invocation);
  } catch (const ToolError&) {
    throw;
  } catch (const cvhostside::ReaderFault& fault) {
    throw ToolError(kExitReaderFailure, fault.what());
  } catch (const std::bad_alloc&) {
    throw ToolError(kExitReaderFailure, "out of memory during the import");
  } catch (...) {
    throw ToolError(kExitReaderFailure, "the reader threw an exception during the import");
  }
}

}  // namespace cvhost
