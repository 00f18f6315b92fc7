/*
 * Turns the events of one import into a trace, the stories' text or a summary. TextFormat writes
 * while the stories arrive and keeps one decoder for as long as encoding and code page stay the
 * same, whereas SummaryFormat only gathers figures and writes its report in End. End has to come
 * last in both: it flushes the decoder and adds its replacement count, or reports what was
 * gathered since Start. The formats hold the sink by reference, so it must outlive them.
 */
#include "tools/cvhost/import_formats.h"

#include <cstdio>

#include "host/document_model.h"
#include "host/element.h"
#include "hostside/element_reading.h"
#include "hostside/json.h"
#include "hostside/text_facts/byte_order_mark.h"
#include "tools/cvhost/code_pages.h"
#include "tools/cvhost/decode/text_decoder.h"
#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/input_file.h"
#include "tools/cvhost/options_view.h"
#include "tools/cvhost/output_sink.h"

namespace cvhost {
namespace {

std::string Bytes(unsigned long long count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string ByteOrderMarkOf(const InputFile& input) {
  // Three bytes are enough for the longest mark told apart here, that of UTF-8.
  return cvhostside::ReadByteOrderMark(input.Head(3)).Description();
}

void JsonNumberOrNull(std::string& out, const std::optional<long long>& number) {
  out += number ? std::to_string(*number) : std::string("null");
}

}  // namespace

TraceFormat::TraceFormat(OutputSink& sink, std::string charset)
    : trace_([&sink](const std::string& line) { sink.Write(line); }),
      charset_(std::move(charset)) {}

TextFormat::TextFormat(OutputSink& sink, LineEnds lineEnds, bool raw)
    : sink_(sink), raw_(raw), out_(std::make_unique<Utf8Output>(sink, lineEnds)) {}

// Defined here because the header only forward-declares Utf8Output and TextDecoder, and the
// unique_ptr members need the complete types to destroy them.
TextFormat::~TextFormat() = default;

void TextFormat::NextElement(Element& element) {
  if (element.GetElementType() != kCVElementChildStory) return;
  auto* story = dynamic_cast<CVDChildStory*>(&element);
  if (story == nullptr) return;
  // Counted before a story can be skipped, so the number in an error message is the story's place
  // among all child stories.
  ++stories_;
  std::string which = "child story " + std::to_string(stories_);
  if (onlyMultiByte_) {
    CVDCharacterAttributes* attributes = cvhostside::FirstRunAttributes(element);
    if (attributes == nullptr) return;
    std::optional<long long> encoding = cvhostside::TakeNumber(attributes->GetEncoding());
    std::optional<long long> codePage = cvhostside::TakeNumber(attributes->GetCodePage());
    // An empty encoding also compares unequal to 2, so a run that reports none is passed over here
    // rather than raising the error below.
    if (encoding != 2 || !codePage) return;
    std::optional<CodePage> page = FindCodePage(static_cast<int>(*codePage));
    if (!page || !page->multiByte) return;
  } else if (raw_) {
    // Raw bytes go straight to the sink, past the decoder and Utf8Output, so the line-end setting
    // has no effect on them.
    cvhostside::ReadWholeStoryText(
        *story, [this](const std::uint8_t* data, std::size_t size) { sink_.Write(data, size); });
    return;
  }
  CVDCharacterAttributes* attributes = cvhostside::FirstRunAttributes(element);
  if (attributes == nullptr) {
    // A story without a run is acceptable only when it is empty, so its text is read through once
    // just to count the bytes.
    unsigned long long stored = 0;
    cvhostside::ReadWholeStoryText(
        *story, [&stored](const std::uint8_t*, std::size_t size) { stored += size; });
    if (stored == 0) return;
    throw ToolError(kExitReaderFailure, which + " holds " + Bytes(stored) +
                                            " of text but no character run that says how to "
                                            "decode them (--raw writes them as they are)");
  }
  std::optional<long long> encoding = cvhostside::TakeNumber(attributes->GetEncoding());
  std::optional<long long> codePage = cvhostside::TakeNumber(attributes->GetCodePage());
  if (!encoding) {
    throw ToolError(kExitReaderFailure, "the run of " + which + " reports no text encoding");
  }
  if (*encoding == 2 && !codePage) {
    throw ToolError(kExitReaderFailure, "the run of " + which + " reports no code page");
  }
  // The code page matters only for encoding 2. Elsewhere it becomes -1, so two UTF-8 stories whose
  // runs report code pages 27 and 54 still share one decoder.
  long long page = *encoding == 2 ? *codePage : -1;
  if (!decoder_ || *encoding != decoderEncoding_ || page != decoderCodePage_) {
    // The old decoder must be finished before it is replaced: what it still holds belongs ahead of
    // the new story's text, and its replacement count would be lost with it.
    FinishDecoder();
    try {
      // Until DecodeCodePageAs is called chosenCodePage_ is -1 and may equal page, but the
      // conversion passed on is then null as well.
      decoder_ = MakeTextDecoder(static_cast<int>(*encoding), static_cast<int>(page),
                                 page == chosenCodePage_ ? chosenConversion_ : nullptr);
    } catch (const ToolError&) {
      if (!onlyMultiByte_) throw;
      // FinishDecoder has left decoder_ empty, so the next story cannot be decoded with a stale
      // one and tries to make its own.
      return;  // no converter: not counted
    }
    decoderEncoding_ = *encoding;
    decoderCodePage_ = page;
  }
  // The decoder is not finished after the story, so any state it keeps carries over into the next
  // story of the same kind.
  cvhostside::ReadWholeStoryText(*story, [this](const std::uint8_t* data, std::size_t size) {
    decoder_->Decode(data, size, *out_);
  });
}

void TextFormat::FinishDecoder() {
  if (!decoder_) return;
  decoder_->Finish(*out_);
  // The total stays empty until some decoder reports a count, which keeps "none counted" apart
  // from 0. Decoders that report 2, nothing and 3 add up to 5.
  if (std::optional<unsigned long long> made = decoder_->Replacements()) {
    replacements_ = replacements_.value_or(0) + *made;
  }
  decoder_.reset();
}

// The error code is ignored: text decoded before a failed import is still flushed.
void TextFormat::End(int) {
  FinishDecoder();
}

SummaryFormat::SummaryFormat(OutputSink& sink, const InputFile& input, const Invocation& invocation,
                             CVPreferenceList* list)
    : sink_(sink), input_(input), invocation_(invocation), list_(list) {}

void SummaryFormat::Start() {
  // Taken as a baseline, so that End can subtract what was read before the import proper began.
  bytesReadBefore_ = input_.BytesRead();
  start_ = std::chrono::steady_clock::now();
}

void SummaryFormat::NextElement(Element& element) {
  if (element.GetElementType() != kCVElementChildStory) return;
  auto* story = dynamic_cast<CVDChildStory*>(&element);
  if (story == nullptr) return;
  ++stories_;
  // The stream's size: the text is not read back.
  bytesStored_ += cvhostside::StoryTextSize(*story).value_or(0);
  // The first story whose run reports an encoding settles all three values. If a run reports none,
  // encoding_ stays empty and the next story's run overwrites the other two as well.
  if (!encoding_) {
    if (CVDCharacterAttributes* attributes = cvhostside::FirstRunAttributes(element)) {
      encoding_ = cvhostside::TakeNumber(attributes->GetEncoding());
      codePage_ = cvhostside::TakeNumber(attributes->GetCodePage());
      writingScript_ = cvhostside::TakeNumber(attributes->GetWritingScript());
    }
  }
}

void SummaryFormat::End(int errorCode) {
  // Measured first, so that building and writing the report does not count as import time.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (invocation_.json) {
    WriteJson(errorCode, seconds);
    return;
  }
  std::string out;
  out += "file:             " + input_.Path() + "\n";
  out += "size:             " + Bytes(input_.Size()) + "\n";
  out += std::string("CanRead:          ") +
         (canRead_             ? "text"
          : input_.Size() == 0 ? "not text (empty: imported as empty text)"
                               : "not text (imported because of --force)") +
         "\n";
  out += "encoding:         ";
  if (!encoding_) {
    out += "(no character run)\n";
  } else {
    switch (*encoding_) {
      case 0:
        out += "UTF-8";
        break;
      case 1:
        out += "UTF-16 (stored little-endian)";
        break;
      case 2:
        out += "code-page text";
        break;
      default:
        out += "unknown (" + std::to_string(*encoding_) + ")";
    }
    out += ", code page " + (codePage_ ? DescribeCodePage(static_cast<int>(*codePage_)) : "none");
    out += ", writing script " + (writingScript_ ? std::to_string(*writingScript_) : "none");
    out += "\n";
  }
  if (!charset_.empty()) out += "charset:          " + charset_ + "\n";
  out += "byte-order mark:  " + ByteOrderMarkOf(input_) + "\n";
  out += "options in force:";
  if (list_ == nullptr) {
    out += " none (Init got no preference list)\n";
  } else {
    out += "\n";
    AppendOptionValues(list_, "  ", out);
  }
  out += std::string("positions:        ") +
         (invocation_.positionsInUnits ? "16-bit units" : "bytes") + "\n";
  out += "child stories:    " + std::to_string(stories_) + "\n";
  out += "bytes read:       " + Bytes(input_.BytesRead() - bytesReadBefore_) +
         " by the import (from Init on)\n";
  out += "bytes stored:     " + Bytes(bytesStored_) + "\n";
  out += "dropped controls: " +
         (droppedControls_ ? std::to_string(*droppedControls_) : std::string("not counted")) + "\n";
  out += "replacements:     " +
         (replacements_ ? std::to_string(*replacements_) + " (ill-formed input, written as U+FFFD)"
                        : std::string("not counted")) +
         "\n";
  char line[128];
  std::snprintf(line, sizeof line, "time:             %.3f s\n", seconds);
  out += line;
  double mebibytes = static_cast<double>(input_.Size()) / 1048576.0;
  // A clock too coarse to see the import gives 0 seconds, and the line is left out rather than
  // divide by zero. Otherwise 3145728 bytes in 0.5 s are 3.0 MiB, shown as 6.0 MiB/s.
  if (seconds > 0) {
    std::snprintf(line, sizeof line, "throughput:       %.1f MiB/s\n", mebibytes / seconds);
    out += line;
  }
  out += "result:           " +
         (errorCode == 0 ? std::string("imported")
                         : "failed, framework error code " + std::to_string(errorCode)) +
         "\n";
  sink_.Write(out);
}

// Values that are not known are written as null, so their keys stay present; "charset" alone is
// left out when there is nothing to show.
void SummaryFormat::WriteJson(int errorCode, double seconds) {
  std::string out = "{\"file\":";
  cvhostside::AppendJsonString(out, input_.Path());
  out += ",\"size\":" + std::to_string(input_.Size());
  out += std::string(",\"canRead\":") + (canRead_ ? "true" : "false");
  out += ",\"encoding\":";
  JsonNumberOrNull(out, encoding_);
  out += ",\"codePage\":";
  JsonNumberOrNull(out, codePage_);
  out += ",\"writingScript\":";
  JsonNumberOrNull(out, writingScript_);
  // Inserted as it stands, without quoting or escaping, so ShowCharset must have been given a
  // complete JSON value.
  if (!charsetJson_.empty()) out += ",\"charset\":" + charsetJson_;
  out += ",\"byteOrderMark\":";
  cvhostside::AppendJsonString(out, ByteOrderMarkOf(input_));
  out += ",\"options\":";
  if (list_ == nullptr) {
    out += "null";
  } else {
    AppendOptionValuesJson(list_, out);
  }
  out +=
      std::string(",\"positions\":\"") + (invocation_.positionsInUnits ? "units" : "bytes") + "\"";
  out += ",\"childStories\":" + std::to_string(stories_);
  out += ",\"bytesRead\":" + std::to_string(input_.BytesRead() - bytesReadBefore_);
  out += ",\"bytesStored\":" + std::to_string(bytesStored_);
  out += ",\"droppedControls\":" +
         (droppedControls_ ? std::to_string(*droppedControls_) : std::string("null"));
  out +=
      ",\"replacements\":" + (replacements_ ? std::to_string(*replacements_) : std::string("null"));
  char number[64];
  std::snprintf(number, sizeof number, "%.6f", seconds);
  out += std::string(",\"seconds\":") + number;
  out += ",\"errorCode\":" + std::to_string(errorCode);
  out += std::string(",\"imported\":") + (errorCode == 0 ? "true" : "false") + "}\n";
  sink_.Write(out);
}

}  // namespace cvhost
