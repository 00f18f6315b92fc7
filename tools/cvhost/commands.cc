#include "tools/cvhost/commands.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <direct.h>
#endif

#include <array>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "host/document_model.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/preferences.h"
#include "host/reader.h"
#include "hostside/element_reading.h"
#include "hostside/import_loop.h"
#include "hostside/json.h"
#include "hostside/recognition_explainer.h"
#include "hostside/text_facts/byte_order_mark.h"
#include "hostside/text_facts/text_scan.h"
#include "tools/cvhost/charset_choice.h"
#include "tools/cvhost/charset_listing.h"
#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/file_identity.h"
#include "tools/cvhost/import_counts.h"
#include "tools/cvhost/import_formats.h"
#ifndef _WIN32
#include "tools/cvhost/import_jobs.h"
#endif
#include "tools/cvhost/input_file.h"
#include "tools/cvhost/options_view.h"
#include "tools/cvhost/output_sink.h"
#include "tools/cvhost/preference_settings.h"
#include "tools/cvhost/progress_bar.h"
#include "tools/cvhost/reader_module.h"
#include "tools/cvhost/signal_cleanup.h"
#include "tools/cvhost/strict_report.h"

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
// progress bar. A `checker` (--strict) sees the elements after the format; `beforeElement`, when
// set, runs before either sees an element (a character set chosen as the import reads, which
// may end the import there).
class FormatObserver : public cvhostside::ImportObserver {
 public:
  FormatObserver(ImportFormat& format, ReaderSession& reader, ProgressBar& progress,
                 ImportFormat* checker)
      : format_(format), reader_(reader), progress_(progress), checker_(checker) {}
  void Initialised() override { reader_.MarkInitialised(); }
  void Publication(Element* publication) override { format_.Publication(publication); }
  void Chunk(cvstandin::ChunkCall call) override { format_.Chunk(call); }
  void NextElement(Element& element) override {
    if (beforeElement) beforeElement();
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
  std::function<void()> beforeElement;

 private:
  ImportFormat& format_;
  ReaderSession& reader_;
  ProgressBar& progress_;
  ImportFormat* checker_;
};

// Scans the whole of `input` from `from` on into `scan`. Throws ToolError naming `why` when the
// input cannot be read.
void ScanWhole(const InputFile& input, unsigned long long from, cvhostside::TextScan& scan,
               const char* why) {
  std::vector<std::uint8_t> buffer(1 << 20);
  unsigned long long at = from;
  while (std::size_t got = input.ReadAt(at, buffer.data(), buffer.size())) {
    scan.Add(buffer.data(), got);
    at += got;
  }
  if (at != input.Size()) {
    throw ToolError(kExitFile, "cannot read " + input.ShownName() + " " + why);
  }
  scan.Finish();
}

// Whether the reader may have read well-formed UTF-8 as ANSI because --charset said so, so that
// the hint may be due: options given, ANSI named, and no byte-order mark.
bool MayHintAtUtf8(const Invocation& invocation, const InputFile& input) {
  if (invocation.noOptions || invocation.preferences.Charset() != "ANSI") return false;
  return cvhostside::ReadByteOrderMark(input.Head(3)).kind == cvhostside::MarkKind::kNone;
}

// Text without a byte-order mark read as ANSI because --charset said so that is well-formed UTF-8
// with non-ASCII characters was most likely meant as UTF-8: say so, with the flag that reads it
// that way. The judgement is the one --charset auto makes, on the whole text: the tap's, made as
// the reader read the input, or one pass of its own where the tap did not see it whole.
void HintAtUtf8(const Invocation& invocation, const InputFile& input, std::optional<bool> looks) {
  if (!MayHintAtUtf8(invocation, input)) return;
  if (!looks) {
    cvhostside::TextScan scan(cvhostside::ScanForm::kUtf8, nullptr, cvhostside::ScanGoal::kVerdict);
    ScanWhole(input, 0, scan, "to see whether it is UTF-8");
    looks = scan.WellFormed() && scan.NonAscii();
  }
  if (!*looks) return;
  Note(input.ShownName() +
       " has no byte-order mark and was read as ANSI, but it looks like UTF-8; --charset utf-8 "
       "reads it as UTF-8");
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
// used (the run's): dropped controls, and replacements where they can be counted, with where
// the first begins; and UTF-16's odd final byte.
struct InputCounts {
  std::optional<unsigned long long> droppedControls, replacements, firstIllFormed, oddFinalByte;
};

InputCounts CountsOf(const ImportCounts& counts, const FormatObserver& observer) {
  InputCounts result;
  if (!counts.Whole()) return result;
  const bool utf16 =
      counts.Encoding() == InputEncoding::kUtf16Le || counts.Encoding() == InputEncoding::kUtf16Be;
  const long long expected = utf16 ? 1 : counts.Encoding() == InputEncoding::kUtf8 ? 0 : 2;
  // No story (an empty text) or a run the tap did not expect: nothing to say.
  if (observer.encoding && *observer.encoding != expected) return result;
  result.droppedControls = counts.DroppedControls();
  result.oddFinalByte = counts.OddFinalByte();
  if (!observer.encoding) {
    result.replacements = counts.Encoding() == InputEncoding::kCodePage
                              ? std::optional<unsigned long long>(0)
                              : counts.Replacements();
    return result;
  }
  if (expected == 2 && observer.codePage != counts.CodePage()) return result;
  result.replacements = counts.Replacements();
  result.firstIllFormed = counts.FirstIllFormed();
  return result;
}

// Thrown out of an import whose character set waited (ChoiceCanWait) when the choice, made as the
// reader read, is not the reader's default: the import starts again, reading `charset`.
struct StartAgain {
  FileCharset charset;
};

// What an import found, for --strict and the hint.
struct ImportResult {
  int errorCode = 0;
  InputCounts counted;
  std::optional<bool> looksLikeUtf8;
};

// The input's tap taken away however the import ends.
class TapScope {
 public:
  explicit TapScope(InputFile& input) : input_(input) {}
  ~TapScope() { input_.SetTap(nullptr); }
  TapScope(const TapScope&) = delete;
  TapScope& operator=(const TapScope&) = delete;

 private:
  InputFile& input_;
};

// A sink's repeat of an attempt ended however the import ends.
class AttemptScope {
 public:
  explicit AttemptScope(OutputSink& sink) : sink_(sink) {}
  ~AttemptScope() { sink_.EndRepeat(); }
  AttemptScope(const AttemptScope&) = delete;
  AttemptScope& operator=(const AttemptScope&) = delete;

 private:
  OutputSink& sink_;
};

// One run of the import of `input` (Init to the final null) into the format of the invocation,
// reading the text as `charset` says. With `waiting`, `charset` is the reader's default and the
// choice is made as the reader reads, once it has read a byte from 0x80 (before the formats see
// the next element) or at the end: an import that reads that choice as the default goes on with
// it, as `charset`; else StartAgain is thrown, before the formats have seen text from any byte but
// ASCII and before anything of the summary is written.
ImportResult ImportAttempt(const Invocation& invocation, InputFile& input, ReaderSession& reader,
                           CVPreferenceList* list, OutputSink& sink, bool canRead,
                           FileCharset& charset, bool waiting, ProgressBar& progress) {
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
      text->DecodeCodePageAs(charset.codePage, charset.conversion);
      if (!invocation.raw) decoded = text.get();
      format = std::move(text);
      break;
    }
    case OutputFormat::kTrace:
      format = std::make_unique<TraceFormat>(sink, ChosenJson(charset));
      break;
    case OutputFormat::kSummary: {
      auto made = std::make_unique<SummaryFormat>(sink, input, invocation, list);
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
    checker->DecodeCodePageAs(charset.codePage, charset.conversion);
    checker->DecodeOnlyMultiByte();
    decoded = checker.get();
  }

  ImportResult result;
  if (summary != nullptr) summary->Start();
  // The counts are shown by the summary and checked by --strict, and the tap judges for the
  // hint whether text read as ANSI is UTF-8; the text output decodes and the trace shows the
  // text without them.
  const ExpectedEncoding expected = ExpectEncoding(input.Head(3), list);
  const plaintext::TextConversion* conversion =
      expected.codePage == charset.codePage ? charset.conversion : nullptr;
  const cvhostside::ScanForm form = ScanFormOf(expected.encoding, expected.codePage, conversion);
  const bool counting = summary != nullptr || invocation.strict;
  std::optional<cvhostside::UpperByteSet> undefined;
  if (counting && form == cvhostside::ScanForm::kSingleByte) {
    undefined = UndefinedUpperBytes(expected.codePage, conversion);
  }
  ImportCounts counts(expected, form, undefined ? &*undefined : nullptr, counting);
  const bool judging =
      expected.encoding == InputEncoding::kCodePage && MayHintAtUtf8(invocation, input);
  if (judging) counts.JudgeUtf8();
  InputFile::Tap* const tap = counting || judging ? &counts : nullptr;
  AsciiWatch watch(tap);
  TapScope tapScope(input);
  input.SetTap(waiting ? &watch : tap);
  cvhostside::ImportSteps steps;
  steps.positions = invocation.positionsInUnits ? cvhostside::PositionUnit::kUnits
                                                : cvhostside::PositionUnit::kBytes;
  steps.publication = cvhostside::PublicationStep::kAskAndRequire;
  FormatObserver observer(*format, reader, progress, checker.get());
  // The choice that waited, once it is due. A read that fails for it is the file's change, when
  // it changed under the import.
  auto settle = [&](bool atEnd) {
    if (!waiting || (!atEnd && !watch.Due())) return;
    waiting = false;
    FileCharset chosen;
    try {
      chosen = CharsetAfterAscii(invocation.preferences, input, watch.AsciiBefore());
    } catch (const ToolError&) {
      input.CheckUnchanged();
      throw;
    }
    if (!ReadsAsDefault(chosen)) throw StartAgain{std::move(chosen)};
    charset = std::move(chosen);
    input.SetTap(tap);
  };
  if (waiting) observer.beforeElement = [&settle] { settle(false); };
  const cvhostside::ImportEnd end =
      cvhostside::DriveImport(*reader.Get(), &input, list, steps, observer);
  input.SetTap(nullptr);
  counts.Finish();
  result.counted = CountsOf(counts, observer);
  result.looksLikeUtf8 = counts.LooksLikeUtf8();
  result.errorCode = end.errorCode;
  if (result.errorCode == 0 && !end.published) result.errorCode = -1;
  progress.Clear();
  // A file that changed under the reader gives a document of no state it ever had.
  input.CheckSound();
  input.CheckUnchanged();
  settle(true);
  // Multi-byte code-page text, which the tap cannot count, as its decoders counted it (the
  // checker's before the summary shows the counts, the text output's once it has ended).
  if (checker) {
    checker->End(0);
    if (!result.counted.replacements)
      result.counted.replacements = checker->MultiByteReplacements();
  }
  if (summary != nullptr) {
    if (charset.detection) {
      summary->ShowCharset(DescribeDetection(*charset.detection) +
                               (charset.charset ? "" : ", the reader's default kept"),
                           DetectionJson(*charset.detection));
    }
    summary->SetCounts(result.counted.droppedControls, result.counted.replacements);
  }
  format->End(result.errorCode < 0 ? 0 : result.errorCode);
  if (!result.counted.replacements && decoded != nullptr) {
    result.counted.replacements = decoded->MultiByteReplacements();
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
    throw ToolError(kExitNotText,
                    NotTextMessage(invocation.preferences, input, NotTextReason(input)));
  }
  // How the text is read: as --charset named it, or as cvhost chose for this file. A file whose
  // head is ASCII alone is read once: its import starts with the reader's default, and the
  // choice waits for its first byte from 0x80. The trace shows what the host saw from the start
  // on, so there the choice is made first.
  FileCharset charset;
  bool waiting = false;
  if (!invocation.noOptions) {
    list = MakePreferenceList();
    reader->GetImportPrefs(&input, list.get());
    input.CheckSound();
    waiting =
        invocation.format != OutputFormat::kTrace && ChoiceCanWait(invocation.preferences, input);
    if (!waiting) charset = CharsetForFile(invocation.preferences, input);
    ApplyPreferenceSettings(list.get(), WithChosenPlatform(invocation.preferences, charset),
                            charset.charset);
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

  ImportResult result;
  {
    ProgressBar progress(input, showProgress);
    AttemptScope attempt(sink);
    if (waiting) sink.BeginAttempt();
    try {
      result = ImportAttempt(invocation, input, reader, list.get(), sink, canRead, charset, waiting,
                             progress);
    } catch (StartAgain& again) {
      // From the start with the set chosen; the text the first attempt wrote, ASCII that reads
      // alike in every set the choice gives, is not written twice.
      charset = std::move(again.charset);
      reader.Reset();
      CVErrorUtils::CVSetGlobalErrorCode(0, 0);
      ApplyPreferenceSettings(list.get(), WithChosenPlatform(invocation.preferences, charset),
                              charset.charset);
      sink.RepeatAttempt();
      result = ImportAttempt(invocation, input, reader, list.get(), sink, canRead, charset, false,
                             progress);
      assert(result.errorCode != 0 || !sink.Repeating());
    }
  }
  reader.Close();
  input.CheckSound();
  if (result.errorCode != 0) {
    std::string code = result.errorCode < 0
                           ? "GetPublication returned null and set no error code"
                           : "framework error code " + std::to_string(result.errorCode);
    throw ToolError(kExitReaderFailure,
                    input.ShownName() + ": the reader reported a failure (" + code + ")");
  }
  const InputCounts& counted = result.counted;
  if (invocation.strict) {
    if (!counted.replacements) {
      std::fprintf(stderr,
                   "cvhost: --strict cannot check %s: its text could not be counted; "
                   "not checked\n",
                   input.ShownName().c_str());
    } else if (*counted.replacements > 0 || counted.oddFinalByte) {
      const ExpectedEncoding expected = ExpectEncoding(input.Head(3), list.get());
      const plaintext::TextConversion* conversion =
          expected.codePage == charset.codePage ? charset.conversion : nullptr;
      StrictFinding finding;
      finding.form = ScanFormOf(expected.encoding, expected.codePage, conversion);
      finding.markLength = expected.markLength;
      finding.replacements = *counted.replacements;
      finding.first = counted.firstIllFormed;
      finding.oddFinalByte = counted.oddFinalByte;
      if (finding.replacements > 0 && !finding.first &&
          finding.form == cvhostside::ScanForm::kMultiByte) {
        // Multi-byte code-page text, which its decoder counted: found again on the input.
        finding.first =
            FirstMultiByteReplacement(input, expected.markLength, expected.codePage, conversion);
      }
      throw ToolError(kExitStrict, StrictRefusal(input, finding));
    }
  }
  HintAtUtf8(invocation, input, result.looksLikeUtf8);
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

// The detection as JSON members for check: "charset", "confidence", how it was found, the set
// it looks like when the catalogue lacks it, and those that came close.
void AppendDetectionJson(const CharsetDetection& detection, std::string& out) {
  out += ",\"charset\":";
  cvhostside::AppendJsonString(out, CatalogueNameOf(detection.index));
  out += ",\"confidence\":" + FormatConfidence(detection.confidence) + ",\"detection\":";
  cvhostside::AppendJsonString(out, DescribeDetection(detection));
  out += ",\"lacking\":";
  if (detection.lacking.empty()) {
    out += "null";
  } else {
    cvhostside::AppendJsonString(out, detection.lacking);
  }
  out += ",\"close\":[";
  for (std::size_t i = 0; i < detection.close.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"charset\":";
    cvhostside::AppendJsonString(out, CatalogueNameOf(detection.close[i].index));
    out += ",\"confidence\":" + FormatConfidence(detection.close[i].confidence) + "}";
  }
  out += ']';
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
      // The character set of text, as an import's choice finds it.
      std::optional<CharsetDetection> detection;
      if (text) detection = DetectFileCharset(input, PlatformHint::kPc);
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
        if (detection) AppendDetectionJson(*detection, line);
        line += "}\n";
        sink.Write(line);
      } else if (text) {
        sink.Write(path + ": text, " + DescribeDetection(*detection) + "\n");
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
  SilenceNotes(invocation.quiet);
  NoteCharsetName(invocation.preferences);
  if (!invocation.outputDir.empty()) MakeOutputDirectory(invocation.outputDir);
  CheckOutputsApart(invocation);
#ifndef _WIN32
  if (invocation.jobs > 1 && invocation.files.size() > 1) {
    // Each file in a process by the same path as here: into its share of the one output, or on
    // its own (in the output directory, or in place) as the import of that one file.
    const bool oneOutput = invocation.outputDir.empty() && !invocation.inPlace;
    return ImportInProcesses(
        invocation, oneOutput,
        [&invocation](const std::string& path, OutputSink* part, const OutputSink* output) {
          if (part != nullptr) {
            ImportGuarded(invocation, path, *part, false, output);
          } else {
            ImportInTurn(invocation, {path}, false);
          }
        });
  }
#endif
  // Windows has no fork: there the imports run one after the other.
  return ImportInTurn(invocation, invocation.files, invocation.jobs <= 1 && !invocation.quiet);
}

}  // namespace cvhost
