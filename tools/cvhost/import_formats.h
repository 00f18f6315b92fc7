// The output formats of `cvhost import`. Each is told, in order, what the host sees during the
// import: CanRead's answer, the publication from GetPublication, the reader's chunk calls and
// every element from GetNextElement, and the end with the global error code. Used by the
// import command.
#ifndef CORVANE_TOOLS_CVHOST_IMPORT_FORMATS_H_
#define CORVANE_TOOLS_CVHOST_IMPORT_FORMATS_H_

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/standin/control.h"
#include "hostside/trace_writer.h"
#include "tools/cvhost/command_line.h"

class CVPreferenceList;
class Element;

namespace cvhost {

class InputFile;
class OutputSink;
class TextDecoder;
class Utf8Output;

class ImportFormat {
 public:
  virtual ~ImportFormat() = default;
  virtual void CanRead(bool /*result*/) {}
  // `publication` may be null (GetPublication failed). The caller deletes it afterwards.
  virtual void Publication(Element* /*publication*/) {}
  virtual void Chunk(cvstandin::ChunkCall /*call*/) {}
  // Called for every element GetNextElement hands over; the caller deletes it afterwards.
  virtual void NextElement(Element& /*element*/) {}
  virtual void End(int /*errorCode*/) {}
};

// JSON Lines (hostside/trace_writer.h): one event per line, streamed as the events come.
class TraceFormat : public ImportFormat {
 public:
  // `charset`: the character set cvhost chose for the file, as a JSON object for the first line
  // (charset_choice.h's ChosenJson), or empty.
  TraceFormat(OutputSink& sink, std::string charset);
  void CanRead(bool result) override { trace_.CanRead(result, charset_); }
  void Publication(Element* publication) override { trace_.Publication(publication); }
  void Chunk(cvstandin::ChunkCall call) override { trace_.Chunk(call); }
  void NextElement(Element& element) override { trace_.NextElement(element); }
  void End(int errorCode) override { trace_.End(errorCode); }

 private:
  cvhostside::TraceWriter trace_;
  std::string charset_;
};

// The text of the child stories as UTF-8 (or their stored bytes with `raw`).
class TextFormat : public ImportFormat {
 public:
  TextFormat(OutputSink& sink, LineEnds lineEnds, bool raw);
  ~TextFormat() override;
  // Code-page text of `codePage` is decoded as `conversion` says (the character set that
  // --charset named), not as the code page's first catalogue entry does.
  void DecodeCodePageAs(int codePage, const plaintext::TextConversion* conversion) {
    chosenCodePage_ = codePage;
    chosenConversion_ = conversion;
  }
  // Decodes only the stories of multi-byte code pages, and those that cannot be decoded not
  // at all: for counting their replacements (--strict), not for the text.
  void DecodeOnlyMultiByte() { onlyMultiByte_ = true; }
  void NextElement(Element& element) override;
  void End(int errorCode) override;
  // The U+FFFD that the decoders of multi-byte code pages wrote for bytes they could not
  // decode (TextDecoder::Replacements), once End has run; none when no story was decoded so.
  std::optional<unsigned long long> MultiByteReplacements() const { return replacements_; }

 private:
  void FinishDecoder();
  OutputSink& sink_;
  bool raw_;
  bool onlyMultiByte_ = false;
  std::optional<unsigned long long> replacements_;
  std::unique_ptr<Utf8Output> out_;
  std::unique_ptr<TextDecoder> decoder_;
  long long decoderEncoding_ = -1;
  long long decoderCodePage_ = -1;
  long long stories_ = 0;
  long long chosenCodePage_ = -1;
  const plaintext::TextConversion* chosenConversion_ = nullptr;
};

// A short human-readable report (or, with --json, one JSON object), written at the end.
class SummaryFormat : public ImportFormat {
 public:
  SummaryFormat(OutputSink& sink, const InputFile& input, const Invocation& invocation,
                CVPreferenceList* list);
  void CanRead(bool result) override { canRead_ = result; }
  void NextElement(Element& element) override;
  void End(int errorCode) override;
  // The import starts now (Init is next).
  void Start();
  // What cvhost's choice of the character set found (charset_choice.h): described, and as a JSON
  // object.
  void ShowCharset(std::string description, std::string json) {
    charset_ = std::move(description);
    charsetJson_ = std::move(json);
  }
  // What the input held that the text does not keep, counted as it was read (none: not
  // counted); called before End.
  void SetCounts(std::optional<unsigned long long> droppedControls,
                 std::optional<unsigned long long> replacements) {
    droppedControls_ = droppedControls;
    replacements_ = replacements;
  }

 private:
  void WriteJson(int errorCode, double seconds);
  OutputSink& sink_;
  const InputFile& input_;
  const Invocation& invocation_;
  CVPreferenceList* list_;
  bool canRead_ = false;
  long long stories_ = 0;
  unsigned long long bytesStored_ = 0;
  unsigned long long bytesReadBefore_ = 0;  // by CanRead and GetImportPrefs
  std::optional<long long> encoding_, codePage_, writingScript_;
  std::optional<unsigned long long> droppedControls_, replacements_;
  std::string charset_, charsetJson_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_IMPORT_FORMATS_H_
